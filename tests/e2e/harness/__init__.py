"""End-to-end harness: the network sandbox, per-test sessions and the stand-in's client."""
