// This file implements the address spaces of the OPC UA test server: test, shapes, demo and bench.
"use strict";

const fs = require("fs");
const path = require("path");
const opcua = require("node-opcua");

const { DataType, Variant, VariantArrayType } = opcua;
const NamespaceUri = "urn:oib:uapeer";

function variant(dataType, value, arrayType = VariantArrayType.Scalar) {
  return new Variant({ dataType, arrayType, value });
}

function addVariable(ns, parent, varDef) {
  return ns.addVariable({
    organizedBy: parent,
    browseName: varDef.name,
    nodeId: varDef.nodeId,
    dataType: varDef.dataType,
    valueRank: varDef.valueRank ?? -1,
    arrayDimensions: varDef.valueRank === 1 ? [0] : undefined,
    accessLevel: varDef.accessLevel ?? "CurrentRead | CurrentWrite",
    userAccessLevel: varDef.userAccessLevel ?? varDef.accessLevel ?? "CurrentRead | CurrentWrite",
    value: varDef.value,
  });
}

// The scalar of every built-in type, with the value it holds.
const Scalars = [
  ["Boolean", DataType.Boolean, true],
  ["SByte", DataType.SByte, -8],
  ["Byte", DataType.Byte, 200],
  ["Int16", DataType.Int16, -300],
  ["UInt16", DataType.UInt16, 60000],
  ["Int32", DataType.Int32, -70000],
  ["UInt32", DataType.UInt32, 4000000000],
  ["Int64", DataType.Int64, [0xffffffff, 0xfffffffe]],
  ["UInt64", DataType.UInt64, [1, 0]],
  ["Float", DataType.Float, 1.5],
  ["Double", DataType.Double, 2.25],
  ["String", DataType.String, "Grüße"],
  ["DateTime", DataType.DateTime, new Date(Date.UTC(2024, 4, 1, 8, 0, 0))],
  ["Guid", DataType.Guid, "72962B91-FA75-4AE6-8D28-B404DC7DAF63"],
  ["ByteString", DataType.ByteString, Buffer.from([1, 2, 3])],
  ["XmlElement", DataType.XmlElement, "<a>1</a>"],
  ["NodeId", DataType.NodeId, opcua.resolveNodeId("ns=1;i=5")],
  ["ExpandedNodeId", DataType.ExpandedNodeId, opcua.makeExpandedNodeId(7, 0)],
  ["StatusCode", DataType.StatusCode, opcua.StatusCodes.BadNodeIdUnknown],
  ["QualifiedName", DataType.QualifiedName, new opcua.QualifiedName({ name: "q", namespaceIndex: 1 })],
  ["LocalizedText", DataType.LocalizedText, new opcua.LocalizedText({ text: "Hallo", locale: "de" })],
  ["Variant", DataType.Variant, 42],
];

function buildScalars(ns, parent) {
  const folder = ns.addFolder(parent, { browseName: "Scalars", nodeId: "s=Test.Scalars" });
  for (const [name, type, value] of Scalars) {
    // The Variant row is a BaseDataType variable holding an Int32.
    const held = type === DataType.Variant ? DataType.Int32 : type;
    addVariable(ns, folder, {
      name,
      nodeId: `s=Test.Scalars.${name}`,
      dataType: type === DataType.Variant ? "BaseDataType" : DataType[type],
      value: variant(held, value),
    });
  }
  // An enumeration, and subtypes of built-in types.
  addVariable(ns, folder, {
    name: "Enumeration",
    nodeId: "s=Test.Scalars.Enumeration",
    dataType: "ServerState",
    value: variant(DataType.Int32, 0),
  });
  addVariable(ns, folder, {
    name: "Duration",
    nodeId: "s=Test.Scalars.Duration",
    dataType: "Duration",
    value: variant(DataType.Double, 250),
  });
  addVariable(ns, folder, {
    name: "UtcTime",
    nodeId: "s=Test.Scalars.UtcTime",
    dataType: "UtcTime",
    value: variant(DataType.DateTime, new Date(Date.UTC(2024, 0, 2))),
  });
  addVariable(ns, folder, {
    name: "Structure",
    nodeId: "s=Test.Scalars.Structure",
    dataType: "BuildInfo",
    accessLevel: "CurrentRead",
    value: variant(DataType.ExtensionObject, null),
  });
}

function buildArrays(ns, parent) {
  const folder = ns.addFolder(parent, { browseName: "Arrays", nodeId: "s=Test.Arrays" });
  const arrays = [
    ["Int16 Array", "Int16", DataType.Int16, new Int16Array([1, 2, 3])],
    ["Double Array", "Double", DataType.Double, new Float64Array([0.5, 1.5])],
    ["String Array", "String", DataType.String, ["a", "b", "c", "d"]],
    ["Boolean Array", "Boolean", DataType.Boolean, [true, false]],
    ["Empty Array", "Int32", DataType.Int32, new Int32Array([])],
    ["ByteString Array", "ByteString", DataType.ByteString, [Buffer.from([9])]],
  ];
  for (const [name, typeName, type, value] of arrays)
    addVariable(ns, folder, {
      name,
      nodeId: `s=Test.Arrays.${name.replace(/ /g, "")}`,
      dataType: typeName,
      valueRank: 1,
      value: variant(type, value, VariantArrayType.Array),
    });
}

function buildAccess(ns, parent) {
  const folder = ns.addFolder(parent, { browseName: "Access", nodeId: "s=Test.Access" });
  const rows = [
    ["Read Only", "CurrentRead", "CurrentRead"],
    ["Write Only", "CurrentWrite", "CurrentWrite"],
    ["Read Write", "CurrentRead | CurrentWrite", "CurrentRead | CurrentWrite"],
    ["User Read Only", "CurrentRead | CurrentWrite", "CurrentRead"],
    ["Not Readable", "CurrentRead", "None"],
  ];
  for (const [name, accessLevel, userAccessLevel] of rows)
    addVariable(ns, folder, {
      name,
      nodeId: `s=Test.Access.${name.replace(/ /g, "")}`,
      dataType: "Int32",
      accessLevel,
      userAccessLevel,
      value: variant(DataType.Int32, 7),
    });
}

function buildNames(ns, parent) {
  const folder = ns.addFolder(parent, { browseName: "Names", nodeId: "s=Test.Names" });
  const names = ["With Blanks", "Dots.In.Name", "Slash/In/Name", "Füllstand Größe", "L".repeat(300)];
  names.forEach((name, i) =>
    addVariable(ns, folder, {
      name,
      nodeId: `s=Test.Names.${i}`,
      dataType: "Int32",
      value: variant(DataType.Int32, i),
    }),
  );
  // Two siblings with one browse name.
  for (const [id, value] of [["s=Test.Names.Twin1", 1], ["s=Test.Names.Twin2", 2]]) {
    const twin = ns.addVariable({
      browseName: "Twin",
      nodeId: id,
      dataType: "Int32",
      value: variant(DataType.Int32, value),
    });
    folder.addReference({ referenceType: "Organizes", nodeId: twin.nodeId });
  }
}

function buildIds(ns, parent) {
  const folder = ns.addFolder(parent, { browseName: "Ids", nodeId: "s=Test.Ids" });
  const ids = [
    ["Numeric", "i=1001"],
    ["String", "s=Tank.Level"],
    ["Guid", "g=09087E75-8E5E-499B-954F-F2A9603DB28A"],
    ["Opaque", "b=AAECAwQ="],
  ];
  for (const [name, nodeId] of ids)
    addVariable(ns, folder, { name, nodeId, dataType: "Double", value: variant(DataType.Double, 1) });
}

function buildStructure(ns, parent) {
  // More children than one Browse hands out.
  const many = ns.addFolder(parent, { browseName: "Many", nodeId: "s=Test.Many" });
  for (let i = 0; i < 25; ++i)
    addVariable(ns, many, {
      name: `Item${String(i).padStart(2, "0")}`,
      nodeId: `s=Test.Many.${i}`,
      dataType: "Int32",
      value: variant(DataType.Int32, i),
    });

  // A reference cycle: Loop organizes Inner, Inner organizes Loop.
  const loop = ns.addFolder(parent, { browseName: "Loop", nodeId: "s=Test.Loop" });
  const inner = ns.addFolder(loop, { browseName: "Inner", nodeId: "s=Test.Loop.Inner" });
  inner.addReference({ referenceType: "Organizes", nodeId: loop.nodeId });
  addVariable(ns, inner, {
    name: "Value",
    nodeId: "s=Test.Loop.Inner.Value",
    dataType: "Int32",
    value: variant(DataType.Int32, 3),
  });

  // An object with components and a property (not listed), and one node on two paths.
  const pump = ns.addObject({ organizedBy: parent, browseName: "Pump", nodeId: "s=Test.Pump" });
  ns.addVariable({
    componentOf: pump,
    browseName: "Speed",
    nodeId: "s=Test.Pump.Speed",
    dataType: "Double",
    value: variant(DataType.Double, 1450),
  });
  ns.addVariable({
    propertyOf: pump,
    browseName: "SerialNumber",
    nodeId: "s=Test.Pump.SerialNumber",
    dataType: "String",
    value: variant(DataType.String, "P-1"),
  });
  const motor = ns.addObject({ componentOf: pump, browseName: "Motor", nodeId: "s=Test.Pump.Motor" });
  const current = ns.addVariable({
    componentOf: motor,
    browseName: "Current",
    nodeId: "s=Test.Pump.Motor.Current",
    dataType: "Float",
    value: variant(DataType.Float, 4.5),
  });
  many.addReference({ referenceType: "Organizes", nodeId: current.nodeId });

  // A View, organized by the test folder.
  const addressSpace = ns.addressSpace;
  const view = ns.addView({
    organizedBy: addressSpace.rootFolder.views,
    browseName: "Test View",
    nodeId: "s=Test.View",
  });
  parent.addReference({ referenceType: "Organizes", nodeId: view.nodeId });
  view.addReference({ referenceType: "Organizes", nodeId: "ns=" + ns.index + ";s=Tank.Level" });
}

function buildTest(ns, objects) {
  const test = ns.addFolder(objects, { browseName: "Test", nodeId: "s=Test" });
  buildScalars(ns, test);
  buildArrays(ns, test);
  buildAccess(ns, test);
  buildNames(ns, test);
  buildIds(ns, test);
  buildStructure(ns, test);
}

// A variable with members of its own, reached by HasComponent: [name, dataType, value] for a
// leaf member, [name, [members...]] for a member with members.
function addStructure(ns, parent, id, name, members, link = "organizedBy") {
  const top = ns.addVariable({
    [link]: parent,
    browseName: name,
    nodeId: `s=${id}`,
    dataType: "BaseDataType",
    value: variant(DataType.String, name),
  });
  const pending = [{ owner: top, id, members }];
  while (pending.length > 0) {
    const { owner, id: ownerId, members: list } = pending.shift();
    for (const [memberName, typeOrMembers, value] of list) {
      const memberId = `${ownerId}.${memberName}`;
      if (Array.isArray(typeOrMembers)) {
        const member = ns.addVariable({
          componentOf: owner,
          browseName: memberName,
          nodeId: `s=${memberId}`,
          dataType: "BaseDataType",
          value: variant(DataType.String, memberName),
        });
        pending.push({ owner: member, id: memberId, members: typeOrMembers });
      } else {
        ns.addVariable({
          componentOf: owner,
          browseName: memberName,
          nodeId: `s=${memberId}`,
          dataType: typeOrMembers,
          value: variant(DataType[typeOrMembers], value),
        });
      }
    }
  }
  return top;
}

// How PLC servers build their address spaces: structured variables with members (structures of
// structures, arrays of structures), a node on three paths, variables nobody may read or write.
function buildShapes(ns, objects) {
  const shapes = ns.addFolder(objects, { browseName: "Shapes", nodeId: "s=Shapes" });
  const pump = ns.addObject({ organizedBy: shapes, browseName: "Pump", nodeId: "s=Shapes.Pump" });
  addStructure(ns, pump, "Shapes.Pump.Setpoint", "Setpoint", [
    ["Value", "Double", 12.5],
    ["Unit", "String", "bar"],
    ["Limits", [["Low", "Double", 1], ["High", "Double", 20]]],
  ], "componentOf");
  addStructure(ns, shapes, "Shapes.Recipes", "Recipes", [
    ["[0]", [["Name", "String", "Bread"], ["Amount", "Int32", 3]]],
    ["[1]", [["Name", "String", "Cake"], ["Amount", "Int32", 5]]],
  ]);
  const answer = ns.addVariable({
    organizedBy: shapes,
    browseName: "the answer",
    nodeId: "s=Shapes.Answer",
    dataType: "Int32",
    value: variant(DataType.Int32, 42),
  });
  pump.addReference({ referenceType: "HasComponent", nodeId: answer.nodeId });
  const favourites = ns.addFolder(shapes, { browseName: "Favourites", nodeId: "s=Shapes.Favourites" });
  favourites.addReference({ referenceType: "Organizes", nodeId: answer.nodeId });
  const locked = ns.addFolder(shapes, { browseName: "Locked", nodeId: "s=Shapes.Locked" });
  for (const [name, accessLevel, userAccessLevel] of [
    ["No Access", "None", "None"],
    ["Not For This User", "CurrentRead | CurrentWrite", "None"],
  ])
    addVariable(ns, locked, {
      name,
      nodeId: `s=Shapes.Locked.${name.replace(/ /g, "")}`,
      dataType: "Int32",
      accessLevel,
      userAccessLevel,
      value: variant(DataType.Int32, 0),
    });
}

// VARTYPE of the simulation server's namespace files -> OPC UA data type.
const DataTypeOfVarType = {
  2: DataType.Int16, 3: DataType.Int32, 4: DataType.Float, 5: DataType.Double,
  7: DataType.DateTime, 8: DataType.String, 11: DataType.Boolean, 16: DataType.SByte,
  17: DataType.Byte, 18: DataType.UInt16, 19: DataType.UInt32, 20: DataType.Int64,
  21: DataType.UInt64,
};

function demoValue(type, value) {
  if (type === DataType.DateTime) return new Date(`${value}Z`);
  if (type === DataType.Int64 || type === DataType.UInt64) return [0, Number(value)];
  return value;
}

function addDemoLeaf(ns, folder, leaf, idPrefix) {
  const varType = leaf.type ?? 8;
  const isArray = (varType & 8192) !== 0;
  const type = DataTypeOfVarType[varType & 255];
  const rights = leaf.rights ?? 3;
  const access = [rights & 1 ? "CurrentRead" : "", rights & 2 ? "CurrentWrite" : ""]
    .filter(Boolean)
    .join(" | ") || "None";
  let value = leaf.value;
  if (value && typeof value === "object" && !Array.isArray(value)) value = value.elements;
  const varDef = {
    name: leaf.name,
    nodeId: `s=${leaf.id ?? idPrefix + leaf.name}`,
    accessLevel: access,
    userAccessLevel: access,
  };
  if (type === undefined) {
    addVariable(ns, folder, {
      ...varDef,
      dataType: "BaseDataType",
      value: variant(DataType.String, String(value ?? "")),
    });
  } else if (isArray) {
    addVariable(ns, folder, {
      ...varDef,
      dataType: DataType[type],
      valueRank: 1,
      value: variant(type, (value ?? []).map((v) => demoValue(type, v)), VariantArrayType.Array),
    });
  } else {
    addVariable(ns, folder, { ...varDef, dataType: DataType[type], value: variant(type, demoValue(type, value)) });
  }
}

// The demo plant of the simulation server, from its namespace file; item IDs follow the file's.
function buildDemo(ns, objects) {
  const file = path.join(__dirname, "..", "..", "data", "servers", "Sim.Demo.1.json");
  const plant = JSON.parse(fs.readFileSync(file, "utf8"));
  const pending = [{ branch: plant, folder: objects, prefix: "" }];
  while (pending.length > 0) {
    const { branch, folder, prefix } = pending.shift();
    for (const leaf of branch.leaves ?? []) addDemoLeaf(ns, folder, leaf, prefix);
    for (const child of branch.branches ?? []) {
      const id = prefix + child.name;
      const sub = ns.addFolder(folder, { browseName: child.name, nodeId: `s=${id}` });
      pending.push({ branch: child, folder: sub, prefix: `${id}.` });
    }
  }
}

// N Double variables in folders of ten children each.
function buildBench(ns, objects, count) {
  const root = ns.addFolder(objects, { browseName: "Bench", nodeId: "s=Bench" });
  const pending = [{ folder: root, id: "Bench", count }];
  while (pending.length > 0) {
    const { folder, id, count: n } = pending.shift();
    if (n <= 10) {
      for (let i = 0; i < n; ++i)
        addVariable(ns, folder, {
          name: `V${i}`,
          nodeId: `s=${id}.V${i}`,
          dataType: "Double",
          value: variant(DataType.Double, i),
        });
      continue;
    }
    const share = Math.ceil(n / 10);
    for (let i = 0, left = n; left > 0; ++i, left -= share) {
      const childId = `${id}.F${i}`;
      const child = ns.addFolder(folder, { browseName: `F${i}`, nodeId: `s=${childId}` });
      pending.push({ folder: child, id: childId, count: Math.min(share, left) });
    }
  }
}

function buildAddressSpace(addressSpace, options) {
  const ns = addressSpace.registerNamespace(NamespaceUri);
  const objects = addressSpace.rootFolder.objects;
  if (options.profile === "test") buildTest(ns, objects);
  else if (options.profile === "shapes") buildShapes(ns, objects);
  else if (options.profile === "demo") buildDemo(ns, objects);
  else buildBench(ns, objects, options.benchCount);
}

module.exports = { buildAddressSpace, NamespaceUri };
