"""The context-manager form of the harness's start()/stop() objects."""


class StartStop:
    """`with X() as x:` starts x and stops it at the end; a start that fails half-way is stopped
    before the failure goes on. Subclasses give start() and stop(), and stop() copes with a
    partial start."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
