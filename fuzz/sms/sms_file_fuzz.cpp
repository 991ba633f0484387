// Any bytes as a file the message page opens (a list file or one message file) and as a
// message file in a folder it reads: what opens is saved as a list file that opens again to
// as many messages with the same texts, and a folder of one file gives at most one message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pages/sms/sms_files.h"
#include "fuzz/fuzz_check.h"

namespace {

// A folder of this process's own under the system's temporary folder, removed at exit.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sms-file-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
    std::filesystem::create_directory(path + "/folder");
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const WorkFolder work;
  const std::string message_file = work.path + "/folder/0001.smi";
  {
    std::ofstream out(message_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  const phonaria::SmsFolderReading reading = phonaria::ReadSmsFolderFiles(work.path + "/folder");
  Check(reading.list.size() <= 1);
  Check(reading.problems.empty());

  const phonaria::OpenedSmsFile opened = phonaria::OpenSmsFile(message_file);
  if (opened.result != phonaria::OpenedSmsFile::Result::kOk) {
    Check(opened.list.empty());
    return 0;
  }
  Check(!opened.list.empty());
  const std::string list_file = work.path + "/saved.sms";
  Check(phonaria::SaveSmsList(list_file, opened.list));
  const phonaria::OpenedSmsFile again = phonaria::OpenSmsFile(list_file);
  Check(again.result == phonaria::OpenedSmsFile::Result::kOk);
  Check(again.list.size() == opened.list.size());
  for (std::size_t i = 0; i < again.list.size(); ++i)
    Check(again.list.messages()[i].JoinedText() == opened.list.messages()[i].JoinedText());
  return 0;
}
