// This file implements the secure profile of the OPC UA test server: every security policy in
// both modes (and None, for GetEndpoints), a certificate of its own that names 127.0.0.1 and
// localhost, a trust list of clients the test fills in, a user with a password and users with
// certificates.
//
// server.js --secure FOLDER uses FOLDER (made by the test) as follows:
//   FOLDER/server-pki/             the server's PKI; FOLDER/server-pki/trusted/certs holds the
//                                  clients it trusts (unknown ones are not accepted)
//   FOLDER/user-pki/trusted/certs  the user certificates it accepts
//   FOLDER/peer.json               optional: {"certificate": "expired" | "otherhost",
//                                  "tokenLifetime": MS}
// The user name is "operator"; its password is the environment variable OIB_PEER_PASSWORD.
"use strict";

const fs = require("fs");
const path = require("path");

const kApplicationUri = "urn:oib:uapeer:secure";
const kUserName = "operator";

function readSettings(folder) {
  const file = path.join(folder, "peer.json");
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : {};
}

// The server's own certificate, made before the server would make one that names neither
// 127.0.0.1 nor localhost; "expired" and "otherhost" make the faults a client must refuse.
async function createServerCertificate(opcua, manager, settings) {
  await manager.initialize();
  const file = path.join(manager.rootDir, "own/certs/certificate.pem");
  if (fs.existsSync(file)) return file;  // a restarted peer keeps the certificate it had
  const day = 24 * 3600 * 1000;
  const expired = settings.certificate === "expired";
  const otherHost = settings.certificate === "otherhost";
  await manager.createSelfSignedCertificate({
    applicationUri: kApplicationUri,
    subject: "/CN=oib uapeer secure/O=oib",
    dns: otherHost ? ["elsewhere.invalid"] : ["localhost"],
    ip: otherHost ? [] : ["127.0.0.1"],
    outputFile: file,
    startDate: new Date(Date.now() - (expired ? 10 * day : day)),
    validity: expired ? 2 : 365,
  });
  return file;
}

async function secureServerOptions(opcua, folder) {
  const settings = readSettings(folder);
  const serverCertificateManager = new opcua.OPCUACertificateManager({
    rootFolder: path.join(folder, "server-pki"),
    automaticallyAcceptUnknownCertificate: false,
  });
  const userCertificateManager = new opcua.OPCUACertificateManager({
    rootFolder: path.join(folder, "user-pki"),
    automaticallyAcceptUnknownCertificate: false,
  });
  await userCertificateManager.initialize();
  const certificateFile = await createServerCertificate(opcua, serverCertificateManager, settings);
  const password = process.env.OIB_PEER_PASSWORD;
  const P = opcua.SecurityPolicy;
  const M = opcua.MessageSecurityMode;
  return {
    serverCertificateManager,
    userCertificateManager,
    certificateFile,
    serverInfo: { applicationUri: kApplicationUri },
    securityModes: [M.None, M.Sign, M.SignAndEncrypt],
    securityPolicies: [P.None, P.Basic128Rsa15, P.Basic256, P.Basic256Sha256,
                       P.Aes128_Sha256_RsaOaep, P.Aes256_Sha256_RsaPss],
    allowAnonymous: true,
    userManager: {
      isValidUser: (userName, given) => password !== undefined && userName === kUserName &&
                                        given === password,
    },
    defaultSecureTokenLifetime: settings.tokenLifetime,
  };
}

module.exports = { secureServerOptions };
