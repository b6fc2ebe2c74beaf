// Comma-separated values as RFC 4180 has them, in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace opcbrowse {

struct CsvRecord {
  int line = 0;  // the line on which the record begins, from 1
  std::vector<std::string> fields;
};

// The records of a CSV text. Fields may be quoted ("..." with "" for a quote) and then hold
// commas and line breaks; records end with CR LF or LF; blank lines are skipped; a UTF-8 byte
// order mark at the start is ignored. A fault (invalid UTF-8, a quote in an unquoted field, text
// after a closing quote, a lone CR, a quote left open) is failure 321 with the description
// "<source>:<line>: <what is wrong>".
std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& source);

// One field, quoted when it holds a comma, a quote, CR or LF, or begins or ends with a blank.
std::string CsvField(std::string_view value);
// One record: the fields joined by commas, ended by "\n".
std::string CsvLine(const std::vector<std::string>& fields);

// The line (from 1) of the first byte that is not valid UTF-8, or 0 when the text is valid.
int FirstInvalidUtf8Line(std::string_view text);

}  // namespace opcbrowse
