# Sourced by test.sh: an OpenLDAP server of our own for the LDAP tests and the benchmark.
#
# slapd from Debian, run as a plain foreground process with its own configuration file and
# mdb databases in "$STATE/slapd" (never the system's slapd or its configuration), listening
# on free ports of 127.0.0.1 (and ::1 where it has one):
#   dc=example,dc=com    tests/data/ldap/directory.ldif and 10,000 generated people in
#                        ou=Bulk; no size limit
#   dc=limited,dc=com    1,000 generated people in ou=Bulk, size limit 500
#   dc=nopaging,dc=com   40 generated people in ou=Bulk, the paged-results control refused
# Plain LDAP and "ldaps" with a server certificate of a test authority made here by openssl.
# Exports QB_SLAPD_HOST, QB_SLAPD_PORT, QB_SLAPD_LDAPS_PORT, QB_SLAPD_CA (the authority's
# certificate), QB_SLAPD_IPV6 (1 when ::1 answers), QB_SLAPD_BASE, QB_SLAPD_LIMITED_BASE,
# QB_SLAPD_NOPAGING_BASE and QB_SLAPD_BULK (the size of the generated set).
# Fills the three databases (slapadd, before the server starts).
qb_load_slapd() {
  local dir=$1 data=$2 bulk=$3 suffix n
  python3 "$data/make_ldif.py" bulk "ou=Bulk,dc=example,dc=com" "$bulk" >"$dir/bulk.ldif" || return 1
  slapadd -q -f "$dir/slapd.conf" -b "dc=example,dc=com" -l "$data/directory.ldif" || return 1
  slapadd -q -f "$dir/slapd.conf" -b "dc=example,dc=com" -l "$dir/bulk.ldif" || return 1
  for suffix in limited nopaging; do
    n=1000
    [ $suffix = nopaging ] && n=40
    {
      printf 'dn: dc=%s,dc=com\nobjectClass: dcObject\nobjectClass: organization\ndc: %s\no: %s\n\n' \
        $suffix $suffix $suffix
      printf 'dn: ou=Bulk,dc=%s,dc=com\nobjectClass: organizationalUnit\nou: Bulk\n\n' $suffix
      python3 "$data/make_ldif.py" bulk "ou=Bulk,dc=$suffix,dc=com" $n
    } >"$dir/$suffix.ldif" || return 1
    slapadd -q -f "$dir/slapd.conf" -b "dc=$suffix,dc=com" -l "$dir/$suffix.ldif" || return 1
  done
}

qb_start_slapd() {
  local dir="$STATE/slapd"
  local data="$ROOT/tests/data/ldap"
  local bulk=10000
  rm -rf "$dir"
  mkdir -p "$dir/example" "$dir/limited" "$dir/nopaging" || return 1

  # The test authority and the server's certificate (localhost, 127.0.0.1, ::1).
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$dir/server.ext"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=Quillbox test authority" \
      -keyout "$dir/ca.key" -out "$dir/ca.pem" >"$dir/openssl.log" 2>&1 \
    && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
      -keyout "$dir/server.key" -out "$dir/server.csr" >>"$dir/openssl.log" 2>&1 \
    && openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial -days 2 \
      -extfile "$dir/server.ext" -out "$dir/server.pem" >>"$dir/openssl.log" 2>&1 \
    || { cat "$dir/openssl.log"; return 1; }

  local ports
  ports=$(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))') || return 1
  local port=${ports% *} ldaps_port=${ports#* }

  cat >"$dir/slapd.conf" <<EOF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
include /etc/ldap/schema/nis.schema
pidfile $dir/slapd.pid
argsfile $dir/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
TLSCACertificateFile $dir/ca.pem
TLSCertificateFile $dir/server.pem
TLSCertificateKeyFile $dir/server.key

database mdb
suffix "dc=example,dc=com"
rootdn "cn=admin,dc=example,dc=com"
directory $dir/example
maxsize 268435456
sizelimit unlimited
access to attrs=userPassword by anonymous auth by * none
access to * by * read

database mdb
suffix "dc=limited,dc=com"
directory $dir/limited
maxsize 67108864
sizelimit 500
access to * by * read

database mdb
suffix "dc=nopaging,dc=com"
directory $dir/nopaging
maxsize 67108864
limits * size.prtotal=disabled
access to * by * read
EOF

  qb_load_slapd "$dir" "$data" "$bulk" >"$dir/load.log" 2>&1 || { cat "$dir/load.log"; return 1; }

  local urls="ldap://127.0.0.1:$port/ ldaps://127.0.0.1:$ldaps_port/"
  local ipv6=0
  if python3 -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null; then
    urls="$urls ldap://[::1]:$port/"
    ipv6=1
  fi
  slapd -f "$dir/slapd.conf" -h "$urls" -d 0 >"$dir/slapd.log" 2>&1 &
  PIDS+=($!)
  local i
  for i in $(seq 1 50); do
    if LDAPNOINIT=1 ldapsearch -x -H "ldap://127.0.0.1:$port" -b "" -s base namingContexts >/dev/null 2>&1; then
      export QB_SLAPD_HOST=127.0.0.1 QB_SLAPD_PORT=$port QB_SLAPD_LDAPS_PORT=$ldaps_port QB_SLAPD_CA="$dir/ca.pem"
      export QB_SLAPD_IPV6=$ipv6 QB_SLAPD_BASE="dc=example,dc=com" QB_SLAPD_LIMITED_BASE="dc=limited,dc=com"
      export QB_SLAPD_NOPAGING_BASE="dc=nopaging,dc=com" QB_SLAPD_BULK=$bulk
      echo "slapd: ldap://127.0.0.1:$port, ldaps port $ldaps_port"
      return 0
    fi
    sleep 0.1
  done
  cat "$dir/slapd.log"
  return 1
}
qb_start_slapd
