#!/usr/bin/python3
"""Makes a self-signed certificate and key for the TLS test servers.

  ftps_cert.py PEM NAME [--expired] [--cn CN]

NAME is the name it covers: an IP address becomes an IP subject-alternative
name, anything else a DNS name. --expired: valid from ten days ago until
yesterday. PEM gets the key and the certificate, as the servers read them.
"""
import ipaddress
import sys

from OpenSSL import crypto


def main():
    pem, name = sys.argv[1:3]
    expired = "--expired" in sys.argv[3:]
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.set_serial_number(int.from_bytes(open("/dev/urandom", "rb").read(8), "big"))
    cert.get_subject().O = "Zavirev test"
    cert.get_subject().CN = name
    cert.set_issuer(cert.get_subject())
    if expired:
        cert.gmtime_adj_notBefore(-10 * 86400)
        cert.gmtime_adj_notAfter(-86400)
    else:
        cert.gmtime_adj_notBefore(-3600)
        cert.gmtime_adj_notAfter(30 * 86400)
    try:
        ipaddress.ip_address(name)
        san = "IP:" + name
    except ValueError:
        san = "DNS:" + name
    cert.add_extensions([crypto.X509Extension(b"subjectAltName", False, san.encode())])
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    with open(pem, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))


main()
