// phonaria-tool: command-line front end on the program's codecs and phone link,
// for scripting and diagnosis.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/phonaria-tool/commands.h"

namespace {

void PrintUsage() {
  std::fputs(
      "usage: phonaria-tool [--device PATH | --port N] [--baud N] [--no-bfb] COMMAND ...\n"
      "phone:   info | pb list SM|ME | sms list SM|ME | fs ls|get|put|rm|mv|mkdir|mem ...\n"
      "         obj get|put bmp|mid|vcs INDEX FILE\n"
      "         backup DIR | restore DIR [--only AREA,...] [--yes]\n"
      "archive: archive verify DIR\n"
      "formats: pdu decode HEX | pdu encode --number N --text T [--report] [--validity 0-4] [--flash]\n"
      "         sms-file read FILE | vcard read FILE | vcal read FILE | csv read FILE\n"
      "         image to-bmp IN OUT | ebook make TEXTFILE [--line-limit N] | ebook read DECK\n",
      stderr);
}

}  // namespace

// Offers the arguments to one command family after another until one returns something other than
// kNotMine; that value becomes the exit status.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage();
    // Asking for help is a success, but calling the tool without a command prints the same text
    // and fails.
    return args.empty() ? 1 : 0;
  }
  int status = phonaria::tool::RunTextFormatCommand(args);
  if (status == phonaria::tool::kNotMine) status = phonaria::tool::RunMediaFormatCommand(args);
  if (status == phonaria::tool::kNotMine) status = phonaria::tool::RunArchiveCommand(args);
  // The phone family comes last; its options, such as --device, may stand before the command, so
  // args[0] need not be a command name here.
  if (status == phonaria::tool::kNotMine) status = phonaria::tool::RunPhoneCommand(args);
  if (status == phonaria::tool::kNotMine) {
    // kNotMine is -1 and must not leave the program as its status.
    std::fprintf(stderr, "phonaria-tool: unknown command '%s'\n", args[0].c_str());
    return 1;
  }
  return status;
}
