# This file implements, for scripts that source it, the mutual trust of the control and the
# secure test peer (server.js --secure FOLDER).
#
# trust_each_other OPCBROWSE PROGID PEER_FOLDER
#   A first connect to the catalog entry PROGID (OIB_SERVER_DIR and XDG_CONFIG_HOME set by the
#   caller) makes the control's certificate and is refused; then the control trusts the server
#   certificate it rejected and the peer's trust list gets the control's certificate. The peer
#   reads its trust list when it starts: restart it afterwards (it keeps its certificate).
trust_each_other() {
  local opcbrowse="$1" progid="$2" peer_folder="$3"
  local pki="$XDG_CONFIG_HOME/opc-item-browser/pki"
  printf 'new\nset OPCServerProgID = "%s"\nset DataStruct = Empty\ncall Browse\n' "$progid" |
    "$opcbrowse" run - > /dev/null 2>&1 || true
  for certificate in "$pki"/rejected/certs/*; do
    [ -e "$certificate" ] && mv "$certificate" "$pki/trusted/certs/"
  done
  mkdir -p "$peer_folder/server-pki/trusted/certs"
  cp "$pki"/own/certs/*.der "$peer_folder/server-pki/trusted/certs/"
}
