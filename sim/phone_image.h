// The whole state of a simulated phone, loaded from an image folder and optionally written back.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "sim/file_tree.h"

namespace phonesim {

struct PhonebookEntry {
  std::string number;
  int type = 129;
  std::string name;  // UTF-8
};

struct Phonebook {
  int capacity = 0;
  std::map<int, PhonebookEntry> entries;  // by index, 1-based
};

struct StoredSms {
  int stat = 0;             // 0 unread, 1 read, 2 unsent, 3 sent
  std::vector<uint8_t> pdu; // with its service-centre address field
};

struct SmsStorage {
  int capacity = 0;
  std::map<int, StoredSms> messages;  // by index, 1-based
};

struct PhoneImage {
  std::string manufacturer = "SIEMENS";
  std::string model = "S55";
  std::string revision = "21";
  std::string imei = "350000000000000";
  std::string imsi = "460000000000000";
  int battery_status = 0, battery_charge = 80;
  int signal_rssi = 20, signal_ber = 99;
  std::string service_centre = "+8613800100500";
  std::time_t clock_offset = 0;  // phone clock = host clock + offset
  std::map<std::string, Phonebook> phonebooks;  // "SM", "ME"
  std::map<std::string, SmsStorage> sms;        // "SM", "ME"
  // Binary objects by kind ("bmp", "mid", "vcs", "vcf") and index.
  std::map<std::string, std::map<int, std::vector<uint8_t>>> objects;
  FileTree files;

  bool Load(const std::string& dir, std::string* error);
  bool Save(const std::string& dir, std::string* error) const;
  std::time_t Now() const { return std::time(nullptr) + clock_offset; }
};

// Hex helpers shared by the AT side and the image files.
std::string ToHex(const std::vector<uint8_t>& bytes);
bool FromHex(const std::string& text, std::vector<uint8_t>* out);

}  // namespace phonesim
