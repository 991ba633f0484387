/*
 * Makes the copies of a derived area from files already in the archive, without asking the phone.
 * MakeDerivedArea lists the sources from the manifest, lets `copy_of` choose a target and a way to
 * make each copy, and collects the targets that hold good. Entries of the area outside that set
 * are dropped at the end. File times say whether a copy is current, so NoOlderThan and MarkCurrent
 * have to agree on what a time means.
 */
#include "pages/backup/derived_sources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/area_files.h"
#include "pages/backup/objects_area.h"

namespace phonaria {

namespace fs = std::filesystem;

std::vector<DerivedSource> DerivedSources(const Manifest& manifest) {
  std::vector<DerivedSource> sources;
  for (const ArchiveEntry& entry : manifest.entries) {
    if (!IsPlainRelativePath(entry.path)) continue;
    // The 6 is the length of "files/". Objects keep their whole path, folder included.
    if (entry.area == "files" && entry.path.starts_with("files/"))
      sources.push_back({entry, entry.path.substr(6)});
    else if (entry.area == kObjectsArea)
      sources.push_back({entry, entry.path});
  }
  std::sort(sources.begin(), sources.end(),
            [](const DerivedSource& a, const DerivedSource& b) { return a.relative < b.relative; });
  return sources;
}

std::string HeadOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to what was really read: a 10-byte file gives 10 bytes, and one that cannot be opened
  // gives none.
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

bool NoOlderThan(const std::string& derived, const std::string& source) {
  std::error_code error1, error2;
  const auto derived_time = fs::last_write_time(derived, error1);
  const auto source_time = fs::last_write_time(source, error2);
  // Equal times count as current. A missing file on either side gives an error and so false, which
  // leads to making the copy again.
  return !error1 && !error2 && derived_time >= source_time;
}

void MarkCurrent(const std::string& derived) {
  std::error_code error;
  fs::last_write_time(derived, fs::file_time_type::clock::now(), error);
}

AreaResult MakeDerivedArea(BackupSession& session, const std::string& area,
                           const std::function<std::optional<DerivedCopy>(const DerivedSource&)>& copy_of) {
  AreaResult result;
  // Each source holds its own copy of the manifest entry, so the manifest can change while the
  // loop writes.
  const std::vector<DerivedSource> sources = DerivedSources(session.manifest);
  BackupStatus status;
  status.area = area;
  status.files_total = static_cast<int>(sources.size());
  if (session.progress) session.progress->AreaStarted(status);

  std::set<std::string> made;
  for (const DerivedSource& source : sources) {
    if (session.Cancelled()) {
      result.outcome = AreaOutcome::kCancelled;
      return result;
    }
    const std::optional<DerivedCopy> copy = copy_of(source);
    if (!copy) continue;
    if (copy->current) {
      made.insert(copy->target);
      continue;
    }
    status.current = source.entry.path;
    if (session.progress) session.progress->Update(status);
    const std::optional<std::string> bytes = ReadFileCapped(session.folder + source.entry.path);
    const std::optional<std::vector<std::uint8_t>> derived = bytes ? copy->make(BytesOf(*bytes)) : std::nullopt;
    if (!derived) {
      // The target does not enter `made`, so an earlier copy of this source is not kept either.
      result.not_converted.push_back(source.entry.path);
    } else {
      made.insert(copy->target);
      // Written again only when the bytes differ; the time then says it is current.
      if (ArchiveHolds(session, copy->target, *derived)) {
        // Without the new time an unchanged copy would stay older than its source and be made
        // again on each run.
        MarkCurrent(session.folder + copy->target);
      } else {
        ArchiveEntry entry;
        entry.area = area;
        entry.path = copy->target;
        if (!WriteArchiveFile(session, std::move(entry), *derived)) {
          result.outcome = AreaOutcome::kWriteFailed;
          return result;
        }
      }
    }
    ++status.files_done;
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  // Reached only after every source was seen. A cancelled run returns earlier, as its unfinished
  // set would drop copies that are still wanted.
  if (!DropOtherEntries(session, area, made)) {
    result.outcome = AreaOutcome::kWriteFailed;
    return result;
  }
  // Sources that were passed over or already current were not counted in the loop; this brings the
  // count up to the total.
  status.files_done = status.files_total;
  if (session.progress) session.progress->AreaFinished(status);
  return result;
}

}  // namespace phonaria
