#!/usr/bin/env python3
"""Writes the directory fixture of the LDAP tests.

    make_ldif.py directory      the small fixture below dc=example,dc=com (directory.ldif)
    make_ldif.py bulk BASE N    N generated people below BASE, on standard output

The small fixture holds ou=People with 70 people (every tenth without mail, every seventh
with two), containers of every kind, a bind user, and the entries whose values test the
display rules: binary values of 39 and 40 bytes, two binary values, a binary value before a
text value, a value with a NUL inside, descriptions of 254, 255, 300 and 600 bytes and one
whose two-byte character sits across byte 254.
"""
import base64
import sys

BASE = "dc=example,dc=com"


def entry(dn, *lines):
    return "dn: %s\n%s\n\n" % (dn, "\n".join(lines))


def binary(attribute, data):
    return "%s:: %s" % (attribute, base64.b64encode(data).decode("ascii"))


def person(uid, base, cn, sn, mails, extra=()):
    lines = ["objectClass: inetOrgPerson", "uid: " + uid, "cn: " + cn, "sn: " + sn]
    lines += ["mail: " + m for m in mails]
    lines += list(extra)
    return entry("uid=%s,%s" % (uid, base), *lines)


def directory():
    out = [entry(BASE, "objectClass: dcObject", "objectClass: organization", "dc: example", "o: Example")]
    people = "ou=People," + BASE
    out.append(entry(people, "objectClass: organizationalUnit", "ou: People"))
    for n in range(1, 71):
        uid = "person%02d" % n
        if n % 10 == 0:
            mails = []
        elif n % 7 == 0:
            mails = [uid + "@example.com", uid + ".private@example.org"]
        else:
            mails = [uid + "@example.com"]
        out.append(person(uid, people, "Person %02d" % n, "Surname%02d" % n, mails,
                          ["givenName: Given%02d" % n, "telephoneNumber: +49 30 1234 %04d" % n]))
    out.append(entry("OU=Caps," + BASE, "objectClass: organizationalUnit", "ou: Caps"))
    out.append(entry("cn=Config2," + BASE, "objectClass: organizationalRole", "cn: Config2"))
    out.append(entry("uid=jdoe," + BASE, "objectClass: inetOrgPerson", "uid: jdoe", "cn: John Doe", "sn: Doe",
                     "userPassword: jdoe-secret"))
    values = "ou=Values," + BASE
    out.append(entry(values, "objectClass: organizationalUnit", "ou: Values"))

    def holder(cn, *lines):
        out.append(entry("cn=%s,%s" % (cn, values), "objectClass: inetOrgPerson", "cn: " + cn, "sn: Values",
                         *lines))

    not_text = lambda n, start=0x80: bytes((start + i) & 0xFF or 0x80 for i in range(n))  # no NUL, no UTF-8
    holder("Binary39", binary("audio", not_text(39)))
    holder("Binary40", binary("audio", not_text(40)))
    holder("TwoBinary", binary("audio", not_text(19)), binary("audio", not_text(19, 0xA0)))
    holder("BinaryThenText", binary("audio", not_text(20)), "audio: then text")
    holder("Nul", binary("audio", b"abc\0def"))
    for n in (254, 255, 300, 600):
        text = ("Description of %d bytes " % n).ljust(n, "x")
        holder("Desc%d" % n, "description: " + text)
    edge = "u" * 253 + "\u00e4" + "z"  # the two bytes of the umlaut are bytes 253 and 254
    holder("Utf8Edge", binary("description", edge.encode("utf-8")))
    out.append(entry("ou=Empty," + BASE, "objectClass: organizationalUnit", "ou: Empty"))
    out.append(entry("ou=Bulk," + BASE, "objectClass: organizationalUnit", "ou: Bulk"))
    return "".join(out)


def bulk(base, n):
    w = sys.stdout.write
    for i in range(n):
        w("dn: uid=b%05d,%s\nobjectClass: inetOrgPerson\nuid: b%05d\ncn: Bulk Person %05d\nsn: Person%05d\n"
          "givenName: Bulk\nmail: b%05d@example.com\ntelephoneNumber: +49 30 5550 %04d\n"
          "description: Generated entry %d of the bulk set\n\n" % (i, base, i, i, i, i, i % 10000, i))


if __name__ == "__main__":
    if sys.argv[1:2] == ["directory"]:
        sys.stdout.write(directory())
    elif sys.argv[1:2] == ["bulk"] and len(sys.argv) == 4:
        bulk(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
