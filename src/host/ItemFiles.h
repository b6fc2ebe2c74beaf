// The host's item table and the change sets as files: CSV or JSON, chosen by the extension.
//
// CSV: a header line "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath", then one item per
// line, every cell a text. The change-set file puts a column "Set" in front (DataToAdd,
// DataToChange, DataToRemove, DataSelected, NotOnServer), each set's rows in the order of its index
// list. An item table may also be read from a change-set file: its DataSelected and NotOnServer
// rows are the items (the host's items that the server lacked stay the host's).
//
// JSON: an array of item objects with the six keys (each optional, an absent one is the empty
// text; values texts, numbers, Booleans or null). The change-set file is an object holding the
// sets as such arrays (DataToRemove as a list of keys) and their index lists; an item table may
// be read from it too (its DataSelected and NotOnServer).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/Variant.h"

namespace host {

// The six cells of one item, in the rows of the host table (0 ID ... 5 access path).
using ItemCells = std::array<platform::Variant, 6>;
inline constexpr std::array<std::string_view, 6> kItemColumns = {
    "ItemID", "Name", "DataType", "AccessRights", "FieldSize", "AccessPath"};

enum class FileKind { Csv, Json };
// By the extension ".csv" or ".json" (any case); another is failure 5 naming the file.
FileKind KindOf(const std::filesystem::path& file);

// The host table Data for the items (moved into it): rows 0 to 5, one column per item from 0;
// Empty for none.
platform::Variant ItemTable(std::vector<ItemCells> items);

// The items of a file's text. Faults are failure 321 "<source>:<line>: <what>" (CSV, and JSON
// syntax, with the column) or "<source>: <JSON path>: <what>" (JSON contents).
std::vector<ItemCells> ParseItemsCsv(std::string_view text, const std::string& source);
std::vector<ItemCells> ParseItemsJson(std::string_view text, const std::string& source);

// The host table in a file. A missing file is failure 53, an unreadable one 75.
platform::Variant ReadItemTable(const std::filesystem::path& file);

// The change sets as the host reads them from the control at the end, in this order.
struct ChangeSets {
  int32_t compareField = eItemID;
  platform::Variant toAdd, toAddIndex;
  platform::Variant toChange, toChangeIndex;
  platform::Variant toRemove, toRemoveIndex;
  platform::Variant selected;
  platform::Variant notOnServer;  // the host's items the tree does not hold (an item table)
};
ChangeSets ReadChangeSets(OPCItemBrowser& control);

// Items in a set: the columns of an item table, the entries of a key list, 0 for the integer 0.
int32_t ItemCount(const platform::Variant& set);

std::string FormatChangeSetsCsv(const ChangeSets& sets);
std::string FormatChangeSetsJson(const ChangeSets& sets);
// Writes the sets in the form the extension names, whole or not at all
// (platform::WriteFileReplacing).
void WriteChangeSets(const ChangeSets& sets, const std::filesystem::path& file);

}  // namespace host
