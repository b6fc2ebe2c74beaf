// This file implements the OPC UA test server that the tests, the demo and the benchmark browse.
//
// Usage: node server.js PORT [options]       (PORT 0: a free port)
//   --profile test | shapes | demo | bench N    the address space (default test)
//   --max-browse N --max-read N        OperationLimits MaxNodesPerBrowse / MaxNodesPerRead
//   --max-cp N                         MaxBrowseContinuationPoints
//   --max-refs N                       references handed out per node and Browse, at most
//   --hidden-max-cp N                  at most N continuation points per session, while
//                                      MaxBrowseContinuationPoints says 0 (no limit)
//   --refuse-batches N                 a Browse or Read of more than N nodes fails with
//                                      BadTooManyOperations, while no limit is stated
//   --forget-cp K                      the first K BrowseNext requests find their continuation
//                                      points forgotten (BadContinuationPointInvalid)
//   --no-none                          endpoints with Sign and SignAndEncrypt only
//   --exit-after-browse K              the process ends when Browse request K+1 arrives
//   --strict-cp                        the process ends with status 3 when a Browse arrives that
//                                      could make the session hold more continuation points
//                                      than --max-cp allows (a client that does not keep count)
//   --state NAME                       ServerStatus.State (Running, Suspended, Failed, ...)
//   --silent                           a TCP listener that accepts and never answers
//   --garbage                          a TCP listener that answers with bytes that do not decode
//   --exit-with-stdin                  the process ends when its standard input ends (so that
//                                      it never outlives a test that started it)
//   --secure FOLDER                    the secure profile of secure.js, its files in FOLDER
// When it listens it prints "listening PORT" on a line of its own on stdout.
"use strict";

const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");

function parseArguments(argv) {
  const options = {
    port: Number(argv[0]),
    profile: "test",
    benchCount: 0,
    maxBrowse: undefined,
    maxRead: undefined,
    maxContinuationPoints: undefined,
    maxReferences: undefined,
    hiddenMaxContinuationPoints: undefined,
    refuseBatches: undefined,
    forgetContinuationPoints: 0,
    noNone: false,
    exitAfterBrowse: undefined,
    strictContinuationPoints: false,
    state: undefined,
    raw: undefined,
    exitWithStdin: false,
    secure: undefined,
  };
  const number = (i) => {
    const n = Number(argv[i]);
    if (!Number.isInteger(n) || n < 0) throw new Error(`${argv[i - 1]} needs a number`);
    return n;
  };
  if (!Number.isInteger(options.port) || options.port < 0) throw new Error("PORT needs a number");
  for (let i = 1; i < argv.length; ++i) {
    switch (argv[i]) {
      case "--profile":
        options.profile = argv[++i];
        if (options.profile === "bench") options.benchCount = number(++i);
        break;
      case "--max-browse": options.maxBrowse = number(++i); break;
      case "--max-read": options.maxRead = number(++i); break;
      case "--max-cp": options.maxContinuationPoints = number(++i); break;
      case "--max-refs": options.maxReferences = number(++i); break;
      case "--hidden-max-cp": options.hiddenMaxContinuationPoints = number(++i); break;
      case "--refuse-batches": options.refuseBatches = number(++i); break;
      case "--forget-cp": options.forgetContinuationPoints = number(++i); break;
      case "--no-none": options.noNone = true; break;
      case "--exit-after-browse": options.exitAfterBrowse = number(++i); break;
      case "--strict-cp": options.strictContinuationPoints = true; break;
      case "--state": options.state = argv[++i]; break;
      case "--silent": options.raw = "silent"; break;
      case "--garbage": options.raw = "garbage"; break;
      case "--exit-with-stdin": options.exitWithStdin = true; break;
      case "--secure": options.secure = argv[++i]; break;
      default: throw new Error(`unknown option ${argv[i]}`);
    }
  }
  if (!["test", "shapes", "demo", "bench"].includes(options.profile))
    throw new Error(`unknown profile ${options.profile}`);
  return options;
}

// A free loopback port, found by letting the system pick one.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function announce(port) {
  process.stdout.write(`listening ${port}\n`);
}

// A listener for the transport failures: it never answers, or answers with garbage.
function startRawListener(options, port) {
  const listener = net.createServer((socket) => {
    socket.on("error", () => {});
    if (options.raw === "garbage")
      socket.once("data", () => socket.write(Buffer.from("HTTP/1.1 400 Bad Request\r\n\r\n\x00\xff")));
  });
  listener.listen(port, "127.0.0.1", () => announce(port));
}

function fail(error) {
  process.stderr.write(`server.js: ${error.message}\n`);
  process.exit(2);
}

function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    fail(error);
  }
  if (options.exitWithStdin) {
    process.stdin.on("end", () => process.exit(0));
    process.stdin.on("error", () => process.exit(0));
    process.stdin.resume();
  }
  if (options.raw) {
    const portReady = options.port === 0 ? freePort() : Promise.resolve(options.port);
    portReady.then((port) => startRawListener(options, port)).catch(fail);
  } else if (options.port === 0) {
    startServerOnFreePort(options).catch(fail);
  } else {
    startServer(options, options.port).catch(fail);
  }
}

// The free port found may be taken by another process before the server, which builds its
// address space first, listens on it: then another free port is tried.
async function startServerOnFreePort(options) {
  for (let attempt = 1; ; ++attempt) {
    const port = await freePort();
    try {
      return await startServer(options, port);
    } catch (error) {
      if (!String(error && error.message).includes("EADDRINUSE") || attempt === 5) throw error;
    }
  }
}

async function startServer(options, port) {
  const opcua = require("node-opcua");
  const { buildAddressSpace } = require("./addressSpace");
  const pkiFolder = fs.mkdtempSync(path.join(os.tmpdir(), "oib-uapeer-"));
  process.on("exit", () => fs.rmSync(pkiFolder, { recursive: true, force: true }));
  for (const signal of ["SIGTERM", "SIGINT"]) process.on(signal, () => process.exit(0));

  const serverCertificateManager = new opcua.OPCUACertificateManager({
    rootFolder: path.join(pkiFolder, "pki"),
    automaticallyAcceptUnknownCertificate: true,
  });
  const operationLimits = {};
  if (options.maxBrowse !== undefined) operationLimits.maxNodesPerBrowse = options.maxBrowse;
  if (options.maxRead !== undefined) operationLimits.maxNodesPerRead = options.maxRead;
  const secure = options.noNone;
  const secureProfile = options.secure
    ? await require("./secure").secureServerOptions(opcua, options.secure) : {};
  const server = new opcua.OPCUAServer({
    port,
    host: "127.0.0.1",
    hostname: "127.0.0.1",
    resourcePath: "",
    serverCertificateManager,
    securityModes: secure
      ? [opcua.MessageSecurityMode.Sign, opcua.MessageSecurityMode.SignAndEncrypt]
      : [opcua.MessageSecurityMode.None],
    securityPolicies: secure
      ? [opcua.SecurityPolicy.Basic256Sha256]
      : [opcua.SecurityPolicy.None],
    allowAnonymous: true,
    disableDiscovery: true,
    maxConnectionsPerEndpoint: 20,
    serverCapabilities: {
      maxBrowseContinuationPoints: options.maxContinuationPoints,
      operationLimits,
    },
    ...secureProfile,
  });
  await server.initialize();
  buildAddressSpace(server.engine.addressSpace, options);
  if (options.state) setServerState(server, opcua, options.state);
  limitBrowse(server, options);
  breakLimits(server, opcua, options);
  await server.start();
  announce(port);
}

function setServerState(server, opcua, name) {
  const state = opcua.ServerState[name];
  if (state === undefined) throw new Error(`unknown state ${name}`);
  const engine = server.engine;
  const apply = () => {
    engine.serverStatus.state = state;
  };
  apply();
  // The engine sets Running itself once it starts; the state asked for wins.
  server.on("post_initialize", apply);
  setImmediate(apply);
  const original = engine.setServerState?.bind(engine);
  if (original) engine.setServerState = () => original(state);
}

// Hands out at most --max-refs references per node (a server may give fewer than asked for),
// ends the process when Browse request --exit-after-browse + 1 arrives, and with --strict-cp
// when a Browse could take the session past --max-cp continuation points.
function limitBrowse(server, options) {
  const original = server._on_BrowseRequest.bind(server);
  let browses = 0;
  server._on_BrowseRequest = (message, channel) => {
    if (options.exitAfterBrowse !== undefined && ++browses > options.exitAfterBrowse)
      process.exit(0);
    const points = message.session?.continuationPointManager?._map?.size ?? 0;
    const nodes = message.request.nodesToBrowse?.length ?? 0;
    if (options.strictContinuationPoints && points + nodes > options.maxContinuationPoints) {
      process.stderr.write(`server.js: a Browse of ${nodes} nodes with ${points} continuation points held\n`);
      process.exit(3);
    }
    const limit = options.maxReferences;
    const request = message.request;
    if (limit) {
      const asked = request.requestedMaxReferencesPerNode;
      request.requestedMaxReferencesPerNode = asked > 0 ? Math.min(asked, limit) : limit;
    }
    original(message, channel);
  };
}

// Limits a server enforces without stating them, and continuation points it forgets.
function breakLimits(server, opcua, options) {
  if (options.hiddenMaxContinuationPoints !== undefined) {
    server.engine.serverCapabilities.maxBrowseContinuationPoints = options.hiddenMaxContinuationPoints;
    const stated = server.engine.addressSpace.findNode("i=2735");
    stated.bindVariable({ get: () => new opcua.Variant({ dataType: opcua.DataType.UInt16, value: 0 }) }, true);
  }
  const refuse = (name, count) => {
    const original = server[name].bind(server);
    server[name] = (message, channel) => {
      if (options.refuseBatches !== undefined && count(message.request) > options.refuseBatches) {
        const fault = new opcua.ServiceFault({
          responseHeader: { serviceResult: opcua.StatusCodes.BadTooManyOperations },
        });
        channel.send_response("MSG", fault, message);
        return;
      }
      original(message, channel);
    };
  };
  refuse("_on_BrowseRequest", (request) => request.nodesToBrowse?.length ?? 0);
  refuse("_on_ReadRequest", (request) => request.nodesToRead?.length ?? 0);
  let forgotten = 0;
  const browseNext = server._on_BrowseNextRequest.bind(server);
  server._on_BrowseNextRequest = (message, channel) => {
    const request = message.request;
    if (forgotten >= options.forgetContinuationPoints || request.releaseContinuationPoints)
      return browseNext(message, channel);
    ++forgotten;
    message.session?.continuationPointManager?.clearContinuationPoints(request.continuationPoints);
    const results = request.continuationPoints.map(
      () => new opcua.BrowseResult({ statusCode: opcua.StatusCodes.BadContinuationPointInvalid }));
    channel.send_response("MSG", new opcua.BrowseNextResponse({ results }), message);
  };
}

main();
