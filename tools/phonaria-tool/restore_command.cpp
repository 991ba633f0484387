// phonaria-tool's "restore DIR [--only AREA,...] [--yes]": the archive's plan per area, one
// question on the terminal, then the writing with progress lines on stderr and, per area, what
// was written, refused and skipped.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "formats/ascii_control.h"
#include "pages/backup/phone_restore.h"
#include "tools/phonaria-tool/commands.h"
#include "tools/phonaria-tool/progress_lines.h"

namespace phonaria::tool {
namespace {

constexpr char kUsage[] = "usage: restore DIR [--only AREA,...] [--yes]";

struct RestoreArguments {
  std::string folder;
  std::vector<std::string> areas;  // empty: every area
  bool yes = false;
};

// Joins the names with ", " for error messages; the separator is left out before the first one.
std::string KnownAreas() {
  std::string text;
  for (const std::string& name : RestoreAreaNames()) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// `problem` says what is wrong when the arguments are no restore command.
std::optional<RestoreArguments> Parse(const std::vector<std::string>& args, std::string* problem) {
  // Starts after args[0], the command word, and takes the folder and options in any order.
  // Repeated --only lists add up, and every way to fail sets *problem before returning nullopt.
  RestoreArguments parsed;
  bool folder_given = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      parsed.yes = true;
    } else if (args[i] == "--only" && i + 1 < args.size()) {
      const std::string& list = args[++i];
      const std::vector<std::string> known = RestoreAreaNames();
      // The "<=" lets a final empty piece be looked up too, so "a," checks "a" and then "". For
      // "x,y" start goes 0, 2, 4 and the loop ends, as 4 is past the size of 3.
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string key = list.substr(start, end - start);
        if (std::find(known.begin(), known.end(), key) == known.end()) {
          *problem = "unknown area '" + key + "' (areas: " + KnownAreas() + ")";
          return std::nullopt;
        }
        parsed.areas.push_back(key);
        start = end + 1;
      }
    } else if (!folder_given && !args[i].empty() && args[i][0] != '-') {
      // Only the first word without a leading "-" is the folder. A second one, an empty word or a
      // final "--only" without a list gets the usage text.
      parsed.folder = args[i];
      folder_given = true;
    } else {
      *problem = kUsage;
      return std::nullopt;
    }
  }
  if (!folder_given) {
    *problem = kUsage;
    return std::nullopt;
  }
  return parsed;
}

// Phone names may hold control characters; the terminal gets them as \xNN.
std::string Shown(const std::string& text) {
  // Only control characters are changed, so UTF-8 names stay readable; an escape byte is shown as
  // "\x1B" and cannot steer the terminal.
  std::string shown;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!IsAsciiControl(u)) {
      shown += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
    shown += escaped;
  }
  return shown;
}

// Lists every area, also those that will be skipped and why, so the question that follows covers
// the whole run.
void PrintPlans(const std::vector<AreaPlan>& plans) {
  for (const AreaPlan& area : plans) {
    const RestorePlan& plan = area.plan;
    if (!plan.supported) {
      std::printf("%s: skipped: %s\n", area.area.c_str(), Shown(plan.skipped_because).c_str());
    } else if (plan.nothing_in_archive || plan.items.empty()) {
      std::printf("%s: skipped: the archive holds nothing of it\n", area.area.c_str());
    } else {
      std::printf("%s: %zu to write\n", area.area.c_str(), plan.items.size());
      for (const RestoreItem& item : plan.items)
        std::printf("  %s%s\n", Shown(item.what).c_str(),
                    item.replaces.empty() ? ", to a free place" : (", replaces " + Shown(item.replaces)).c_str());
    }
  }
  // The plan goes to stdout and the question to stderr; without the flush, buffered plan lines
  // could appear after the question.
  std::fflush(stdout);
}

// Uses the same three conditions as PrintPlans, so the question is asked exactly when some area
// was shown with items to write.
bool SomethingToWrite(const std::vector<AreaPlan>& plans) {
  return std::any_of(plans.begin(), plans.end(), [](const AreaPlan& area) {
    return area.plan.supported && !area.plan.nothing_in_archive && !area.plan.items.empty();
  });
}

// The one question before anything is written: --yes answers it; without a terminal to ask
// on, nothing is written.
bool Confirm(const std::vector<AreaPlan>& plans, bool yes) {
  PrintPlans(plans);
  // With nothing to write there is nothing to agree to, so the run goes on without a question. The
  // plan has been printed by now even with --yes.
  if (!SomethingToWrite(plans) || yes) return true;
  if (!isatty(STDIN_FILENO)) {
    std::fputs("phonaria-tool: no terminal to ask on: give --yes to write this to the phone\n", stderr);
    return false;
  }
  std::fputs("Write this to the phone? [y/N] ", stderr);
  std::string answer;
  // End of input counts as no, and so does every answer other than "y", "Y" or "yes", including
  // "Yes" and an empty line.
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

// Prints what happened per area and returns the number of items written over all of them, which
// decides between failed and incomplete later. Skipped areas add nothing.
std::size_t PrintReports(const RestoreResult& result) {
  std::size_t written = 0;
  for (const AreaRestoreReport& report : result.areas) {
    const char* area = report.area.c_str();
    if (report.skipped) {
      std::printf("%s: skipped: %s\n", area, Shown(report.skipped_because).c_str());
      continue;
    }
    std::printf("%s: %zu written, %zu refused\n", area, report.result.written.size(), report.result.refused.size());
    for (const std::string& what : report.result.written) std::printf("  written: %s\n", Shown(what).c_str());
    for (const std::string& what : report.result.refused) std::printf("  refused: %s\n", Shown(what).c_str());
    written += report.result.written.size();
  }
  return written;
}

}  // namespace

// An empty result means the words are valid. This lets the caller reject bad ones before it
// connects; the parsed values are dropped, and RunRestoreCommand parses again.
std::string RestoreArgumentsProblem(const std::vector<std::string>& args) {
  std::string problem;
  Parse(args, &problem);
  return problem;
}

int RunRestoreCommand(PhoneLink& link, const std::vector<std::string>& args) {
  std::string problem;
  const std::optional<RestoreArguments> parsed = Parse(args, &problem);
  if (!parsed) {
    std::fprintf(stderr, "phonaria-tool: %s\n", problem.c_str());
    return kFailed;
  }
  RestoreRequest request;
  request.folder = parsed->folder;
  request.areas = parsed->areas;
  // Captures parsed by reference, which is sound because request is used only within this
  // function.
  request.confirm = [&](const std::vector<AreaPlan>& plans) { return Confirm(plans, parsed->yes); };
  RestoreResult result;
  {
    // The scope ends with the run, so the earlier SIGINT handler is back before the reports are
    // printed.
    ProgressLines progress;
    result = RunRestore(link, request, &progress);
  }
  const std::size_t written = PrintReports(result);
  // Puts the reports out before the closing stderr line, which refers to them as "listed above".
  std::fflush(stdout);
  // What was written stays written: a run that stopped after writing something is partial.
  auto stopped = [&](const char* why) {
    // The same cause gives two results: a lost link before the first item is kFailed, one after 3
    // items is kIncomplete.
    if (written == 0) {
      std::fprintf(stderr, "phonaria-tool: %s; nothing was written\n", why);
      return kFailed;
    }
    std::fprintf(stderr, "phonaria-tool: %s; %zu items were written (listed above)\n", why, written);
    return kIncomplete;
  };
  switch (result.outcome) {
    case RestoreOutcome::kComplete:
      std::fprintf(stderr, "restore complete: %zu items written\n", written);
      return kOk;
    case RestoreOutcome::kRefused:
      return stopped("the phone refused some items");
    case RestoreOutcome::kCancelled:
      return stopped("restore cancelled");
    case RestoreOutcome::kLinkLost:
      return stopped("the phone stopped answering");
    case RestoreOutcome::kArchiveUnreadable:
      return stopped("an archive file could not be read");
    // This and the next two outcomes end with kFailed whatever the count, so they do not go
    // through stopped.
    case RestoreOutcome::kArchiveDamaged:
      for (const std::string& path : result.damaged) std::printf("damaged: %s\n", Shown(path).c_str());
      std::fprintf(stderr, "phonaria-tool: the archive %s is damaged: nothing was written\n", parsed->folder.c_str());
      return kFailed;
    case RestoreOutcome::kNoArchive:
      std::fprintf(stderr, "phonaria-tool: no readable manifest in %s\n", parsed->folder.c_str());
      return kFailed;
    case RestoreOutcome::kUnknownArea:
      std::fprintf(stderr, "phonaria-tool: unknown area (areas: %s)\n", KnownAreas().c_str());
      return kFailed;
  }
  // Reached only if outcome holds none of the values listed above.
  return kFailed;
}

}  // namespace phonaria::tool
