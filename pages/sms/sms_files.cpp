/*
 * Turns local files into message lists and a list back into a file. Opening loads the whole file,
 * then lets its content rather than its extension decide between the list format and the
 * single-message format; the result starts as a read failure, so a branch only has to record
 * success. Folder reading goes by extension instead, and gathers and sorts the names before
 * parsing, so numbering does not depend on directory order.
 */
#include "pages/sms/sms_files.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "app/util/files.h"
#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "formats/siemens_message_file.h"
#include "formats/sms_list_file.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// The largest list file read: far beyond any phone's storage.
constexpr std::size_t kMaxListFile = std::size_t{32} << 20;

// The strict size test refuses a name that is nothing but the extension: ".smo" is 4 characters
// long, not more than 4, while "a.smo" passes.
bool HasExtension(const std::string& name, std::string_view extension) {
  return name.size() > extension.size() && EndsWithNoCase(name, extension);
}

}  // namespace

bool SaveSmsList(const std::string& path, const SmsList& list) {
  // kHelpShown is -1 and would wrap to 4294967295 as an unsigned value; the clamp stores it as 0,
  // the same as kLocalFiles.
  const auto source = static_cast<std::uint32_t>(std::max(0, static_cast<int>(list.source)));
  const std::vector<std::uint8_t> bytes = WriteSmsListFile(list.messages(), source);
  return WriteLocalFileWhole(path, bytes);
}

OpenedSmsFile OpenSmsFile(const std::string& path) {
  OpenedSmsFile opened;
  // The format is not known until the bytes are in, so the cap has to fit the larger of the two
  // limits.
  std::optional<std::string> content = ReadFileCapped(path, std::max(kMaxListFile, std::size_t{kMaxSiemensMessageFileSize}));
  if (!content) {
    opened.result = OpenedSmsFile::Result::kOpenFailed;
    return opened;
  }
  if (IsSmsListFile(BytesOf(*content))) {
    SmsListFile file;
    if (ReadSmsListFile(BytesOf(*content), file) && !file.messages.empty()) {
      for (SmsMessage& message : file.messages) opened.list.Add(std::move(message));
      opened.announced = static_cast<int>(file.count);
      opened.result = OpenedSmsFile::Result::kOk;
    }
  } else if (IsSiemensMessageFile(BytesOf(*content))) {
    const fs::path file(path);
    SmsMessage message;
    message.index = 1;
    // The reader takes a folder and a name, not the bytes already loaded; any result but Ok, even
    // OpenFailed, leaves kReadFailed standing.
    if (ReadSiemensMessageFile(file.parent_path(), file.filename().string(), false, message) == SiemensFileResult::Ok) {
      opened.list.Add(std::move(message));
      opened.announced = 1;
      opened.result = OpenedSmsFile::Result::kOk;
    }
  }
  return opened;
}

SmsFolderReading ReadSmsFolderFiles(const std::string& folder) {
  SmsFolderReading reading;
  std::vector<std::string> sent, received;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    if (HasExtension(name, ".smo")) sent.push_back(name);
    else if (HasExtension(name, ".smi")) received.push_back(name);
  }
  std::sort(sent.begin(), sent.end());
  std::sort(received.begin(), received.end());
  for (const auto& [names, incoming] : {std::pair{&sent, false}, std::pair{&received, true}}) {
    for (const std::string& name : *names) {
      SmsMessage message;
      // Only an accepted message makes the list grow, so a skipped file leaves no gap: if the
      // second of three fails, the third gets index 2.
      message.index = static_cast<int>(reading.list.size()) + 1;
      const std::string path = (fs::path(folder) / name).string();
      switch (ReadSiemensMessageFile(folder, name, incoming, message)) {
        case SiemensFileResult::Ok:
          reading.list.Add(std::move(message));
          break;
        case SiemensFileResult::OpenFailed:
          reading.problems.push_back("打开文件失败：\r\n" + path);
          break;
        case SiemensFileResult::ReadFailed:
          reading.problems.push_back("读取文件失败：\r\n" + path);
          break;
        // Refused content is passed over without a problem text, unlike the two failures above.
        case SiemensFileResult::Rejected:
          break;
      }
    }
  }
  return reading;
}

}  // namespace phonaria
