"""A throw-away test CA and one server certificate for every test host, made with the openssl CLI."""
import os
import subprocess

from . import constants as C

DAYS = "2"
CURVE = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(workdir, hosts=C.TEST_HOSTS):
    """Writes ca.pem, ca.key, server.pem, server.key in workdir; returns their paths."""
    _openssl("req", "-x509", *CURVE, "-keyout", "ca.key", "-out", "ca.pem", "-days", DAYS,
             "-subj", "/CN=Lumvo e2e throw-away CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=workdir)
    _openssl("req", "-new", *CURVE, "-keyout", "server.key", "-out", "server.csr",
             "-subj", f"/CN={hosts[0]}", cwd=workdir)
    # Every name is listed on its own: a wildcard would not cover a deeper subdomain.
    san = ",".join([f"DNS:{h}" for h in hosts] + [f"IP:{C.LOOPBACK}"])
    with open(os.path.join(workdir, "server.ext"), "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                f"subjectAltName={san}\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", DAYS, "-extfile", "server.ext", "-out", "server.pem",
             cwd=workdir)
    return {name: os.path.join(workdir, name)
            for name in ("ca.pem", "ca.key", "server.pem", "server.key")}
