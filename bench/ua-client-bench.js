// This file implements the reference client of the OPC UA benchmark: it reads an address space
// the fastest way a node-opcua client can, for the same attributes the item browser shows.
//
// Usage: node bench/ua-client-bench.js ENDPOINT [--start NODEID] [--in-flight N] [--dump]
// Breadth-first from the start node (default the Objects folder) over forward hierarchical
// references but HasProperty, to Objects, Views and Variables; each node browsed once; Browse
// and Read batched within the server's OperationLimits; continuation points followed, never more
// held than the server allows; N requests in flight (default 4). For every Variable it reads
// DataType, ValueRank, AccessLevel, UserAccessLevel and Value. Prints one line of counts and the
// time taken; --dump also prints each node as "<depth> <class> <nodeId> <name>".
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const opcua = require(path.join(__dirname, "..", "tests", "uapeer", "node_modules", "node-opcua"));

const { AttributeIds, BrowseDirection, NodeClass, NodeClassMask, resolveNodeId } = opcua;
const HasProperty = resolveNodeId("i=46");
const Attributes = [
  AttributeIds.DataType,
  AttributeIds.ValueRank,
  AttributeIds.AccessLevel,
  AttributeIds.UserAccessLevel,
  AttributeIds.Value,
];

function parseArguments(argv) {
  const options = { endpoint: argv[0], start: "i=85", inFlight: 4, dump: false };
  for (let i = 1; i < argv.length; ++i) {
    if (argv[i] === "--start") options.start = argv[++i];
    else if (argv[i] === "--in-flight") options.inFlight = Number(argv[++i]);
    else if (argv[i] === "--dump") options.dump = true;
    else throw new Error(`unknown option ${argv[i]}`);
  }
  if (!options.endpoint) throw new Error("usage: ua-client-bench.js ENDPOINT [options]");
  return options;
}

async function readLimits(session) {
  const ids = ["i=11712", "i=11705", "i=2735"];
  const values = await session.read(ids.map((nodeId) => ({ nodeId, attributeId: AttributeIds.Value })));
  const limit = (v, fallback) => (v.statusCode.isGood() && v.value.value > 0 ? v.value.value : fallback);
  return {
    browse: limit(values[0], 1000),
    read: limit(values[1], 5000),
    continuationPoints: limit(values[2], Infinity),
  };
}

class Crawler {
  constructor(session, limits, options) {
    this.session = session;
    this.limits = limits;
    this.options = options;
    this.seen = new Map(); // nodeId text -> { depth, nodeClass, name }
    this.toBrowse = [];
    this.toContinue = [];
    this.toRead = [];
    this.reservedPoints = 0; // continuation points held or that requests in flight may create
    this.inFlight = 0;
    this.variables = 0;
    this.values = 0;
  }

  discover(reference, depth) {
    const key = reference.nodeId.toString();
    if (this.seen.has(key)) return;
    this.seen.set(key, { depth, nodeClass: reference.nodeClass, name: reference.browseName.name });
    if (reference.nodeClass === NodeClass.Variable) {
      ++this.variables;
      for (const attributeId of Attributes) this.toRead.push({ nodeId: reference.nodeId, attributeId });
    } else {
      this.toBrowse.push({ nodeId: reference.nodeId, depth });
    }
  }

  browseDescription(nodeId) {
    return {
      nodeId,
      browseDirection: BrowseDirection.Forward,
      referenceTypeId: "HierarchicalReferences",
      includeSubtypes: true,
      nodeClassMask: NodeClassMask.Object | NodeClassMask.Variable | NodeClassMask.View,
      resultMask: 63,
    };
  }

  absorb(results, depths) {
    results.forEach((result, i) => {
      if (result.continuationPoint && result.continuationPoint.length > 0)
        this.toContinue.push({ point: result.continuationPoint, depth: depths[i] });
      else --this.reservedPoints;
      for (const reference of result.references ?? [])
        if (!opcua.sameNodeId(reference.referenceTypeId, HasProperty)) this.discover(reference, depths[i] + 1);
    });
  }

  // The next request to send, or null when none can go now.
  next() {
    if (this.toContinue.length > 0) {
      const batch = this.toContinue.splice(0, this.limits.browse);
      return this.session
        .browseNext(batch.map((b) => b.point), false)
        .then((results) => this.absorb(results, batch.map((b) => b.depth)));
    }
    const room = Math.min(this.limits.browse, this.limits.continuationPoints - this.reservedPoints);
    if (this.toBrowse.length > 0 && room > 0) {
      const batch = this.toBrowse.splice(0, room);
      this.reservedPoints += batch.length;
      return this.session
        .browse(batch.map((b) => this.browseDescription(b.nodeId)))
        .then((results) => this.absorb(results, batch.map((b) => b.depth)));
    }
    if (this.toRead.length > 0) {
      const batch = this.toRead.splice(0, this.limits.read - (this.limits.read % Attributes.length));
      return this.session.read(batch).then((values) => {
        this.values += values.length;
      });
    }
    return null;
  }

  run() {
    return new Promise((resolve, reject) => {
      const pump = () => {
        while (this.inFlight < this.options.inFlight) {
          const request = this.next();
          if (!request) break;
          ++this.inFlight;
          request.then(() => {
            --this.inFlight;
            pump();
          }, reject);
        }
        if (this.inFlight === 0) resolve();
      };
      pump();
    });
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const pkiFolder = fs.mkdtempSync(path.join(os.tmpdir(), "oib-ua-client-"));
  process.on("exit", () => fs.rmSync(pkiFolder, { recursive: true, force: true }));
  const client = opcua.OPCUAClient.create({
    clientCertificateManager: new opcua.OPCUACertificateManager({ rootFolder: pkiFolder }),
    endpointMustExist: false,
    securityMode: opcua.MessageSecurityMode.None,
    securityPolicy: opcua.SecurityPolicy.None,
    connectionStrategy: { maxRetry: 0 },
  });
  const started = process.hrtime.bigint();
  await client.connect(options.endpoint);
  const session = await client.createSession();
  const limits = await readLimits(session);
  const crawler = new Crawler(session, limits, options);
  crawler.toBrowse.push({ nodeId: resolveNodeId(options.start), depth: 0 });
  await crawler.run();
  await session.close();
  await client.disconnect();
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (options.dump)
    for (const [nodeId, node] of crawler.seen)
      console.log(`${node.depth} ${NodeClass[node.nodeClass]} ${nodeId} ${node.name}`);
  console.log(
    `nodes ${crawler.seen.size} variables ${crawler.variables} values ${crawler.values} ` +
      `seconds ${seconds.toFixed(3)}`,
  );
}

main().catch((error) => {
  console.error(`ua-client-bench.js: ${error.message}`);
  process.exit(1);
});
