// What the compose dialog and the send task compute from plain values: the message counter,
// line breaks as the phone counts them, the insert-object table and the remembered text's
// form in the settings file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

struct MessageCount {
  bool seven_bit = true;
  int length = 0;  // septets (escape pairs count two) or UTF-16 units
  int limit = 160;
  int parts = 1;   // length / limit rounded up, at least 1
};

MessageCount CountMessage(std::string_view text);

// "%i/%i (%s) %i 条": length, limit, "英文" or "中文", parts.
std::string CounterText(const MessageCount& count);

// The text with every line break as CR LF (a browser's text box gives LF alone).
std::string WithCrLf(std::string_view text);

// A text kept on one settings line: "\" as "\\", CR as "\r", LF as "\n"; and back.
std::string EscapeSettingText(std::string_view text);
std::string UnescapeSettingText(std::string_view text);

// One row of the insert-object list.
struct InsertObjectRow {
  std::string text;    // the description shown
  std::string insert;  // what is inserted; empty for a heading
  std::string image;   // picture address; empty for a heading
  bool heading = false;
};

// The rows for one phone maker: the Siemens groups with their headings, or the Nokia row.
std::vector<InsertObjectRow> InsertObjectRows(bool nokia);

}  // namespace phonaria
