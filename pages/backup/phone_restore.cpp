/*
 * Drives a restore as a chain of gates, each returning early with its own outcome: manifest, area
 * keys, verification, phone identity, plans, confirmation. Only after the last one does the loop
 * call Run, handing each area the plan it made itself. The vectors of areas and plans run in
 * parallel, so one index names the same area in both. A single RestoreSession passes through Plan
 * and Run; it refers to the manifest held in RunRestore rather than owning one.
 */
#include "pages/backup/phone_restore.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "pages/backup/archive_manifest.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/archive_verify.h"
#include "pages/backup/calendar_restore.h"
#include "pages/backup/contacts_restore.h"
#include "pages/backup/files_restore.h"
#include "pages/backup/messages_restore.h"
#include "pages/backup/objects_restore.h"
#include "pages/backup/phone_backup.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// The restore areas, in the order they write. Each area adds its line here; after "files"
// come "objects", "address-book", "phonebooks", "calendar" and "messages", in that order.
std::vector<std::unique_ptr<RestoreArea>> MakeRestoreAreas() {
  std::vector<std::unique_ptr<RestoreArea>> areas;
  areas.push_back(std::make_unique<FilesRestore>());
  areas.push_back(std::make_unique<ObjectsRestore>());
  areas.push_back(std::make_unique<AddressBookRestore>());
  areas.push_back(std::make_unique<PhonebooksRestore>());
  areas.push_back(std::make_unique<CalendarRestore>());
  areas.push_back(std::make_unique<MessagesRestore>());
  return areas;
}

RestoreOutcome Outcome(RestoreAreaOutcome outcome) {
  switch (outcome) {
    case RestoreAreaOutcome::kComplete: return RestoreOutcome::kComplete;
    case RestoreAreaOutcome::kRefused: return RestoreOutcome::kRefused;
    case RestoreAreaOutcome::kCancelled: return RestoreOutcome::kCancelled;
    case RestoreAreaOutcome::kLinkLost: return RestoreOutcome::kLinkLost;
    case RestoreAreaOutcome::kArchiveUnreadable: return RestoreOutcome::kArchiveUnreadable;
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler
  // that warns about unhandled enumerators can point here when one is added.
  return RestoreOutcome::kArchiveUnreadable;
}

// Which of two outcomes of finished areas the whole restore reports: an archive file that
// could not be read weighs more than items the phone refused.
RestoreOutcome Worse(RestoreOutcome a, RestoreOutcome b) {
  // Cancelled and lost-link outcomes would weigh 0 like kComplete, but RunRestore returns on them
  // before it gets here. Equal weights keep a; kRefused followed by kComplete stays kRefused, as 0
  // is not above 1.
  auto weight = [](RestoreOutcome o) {
    return o == RestoreOutcome::kArchiveUnreadable ? 2 : o == RestoreOutcome::kRefused ? 1 : 0;
  };
  return weight(b) > weight(a) ? b : a;
}

}  // namespace

std::vector<std::string> RestoreAreaNames() {
  std::vector<std::string> names;
  // The keys come from the same list RunRestore checks against, so the two cannot drift apart.
  // Each is copied into a string before the temporary areas are destroyed.
  for (const auto& area : MakeRestoreAreas()) names.emplace_back(area->name());
  return names;
}

RestoreResult RunRestore(PhoneLink& link, const RestoreRequest& request, BackupProgress* progress) {
  RestoreResult result;
  const std::string folder = FolderWithSlash(request.folder);
  const std::optional<Manifest> manifest = ReadManifest(folder);
  if (!manifest) {
    result.outcome = RestoreOutcome::kNoArchive;
    return result;
  }

  std::vector<std::unique_ptr<RestoreArea>> areas = MakeRestoreAreas();
  // Every key is checked before the phone is used, so one misspelt key refuses the whole request
  // instead of restoring the rest.
  for (const std::string& key : request.areas) {
    if (std::none_of(areas.begin(), areas.end(), [&](const auto& area) { return area->name() == key; })) {
      result.outcome = RestoreOutcome::kUnknownArea;
      return result;
    }
  }
  if (!request.areas.empty()) {
    // Filtering keeps the fixed writing order: a request for "messages" then "files" still writes
    // files first, and a key given twice runs its area once.
    std::erase_if(areas, [&](const auto& area) {
      return std::find(request.areas.begin(), request.areas.end(), area->name()) == request.areas.end();
    });
  }

  // Nothing is written from an archive that is not as its manifest says.
  const VerifyReport report = VerifyArchive(folder);
  if (!report.manifest_read) {
    result.outcome = RestoreOutcome::kNoArchive;
    return result;
  }
  if (!report.Intact()) {
    result.outcome = RestoreOutcome::kArchiveDamaged;
    result.damaged = report.damaged;
    result.damaged.insert(result.damaged.end(), report.missing.begin(), report.missing.end());
    return result;
  }

  // Another model of the same generation is fine: an area the phone does not hold says so in
  // its plan and is skipped.
  const PhoneIdentity phone = ReadPhoneIdentity(link);
  // Missing identity answers alone do not stop the restore; they do so only when the link is
  // closed as well.
  if (phone.model.empty() && phone.imei.empty() && !link.IsOpen()) {
    result.outcome = RestoreOutcome::kLinkLost;
    return result;
  }

  RestoreSession session{link, folder, *manifest, progress};
  std::vector<AreaPlan> plans;
  for (const auto& area : areas) plans.push_back({std::string(area->name()), area->Plan(session)});
  // Checked once all plans are made, so that plans gathered while the link was closing are not put
  // to the user.
  if (!link.IsOpen()) {
    result.outcome = RestoreOutcome::kLinkLost;
    return result;
  }
  // A missing callback counts as a refusal; calling an empty std::function would throw.
  if (!request.confirm || !request.confirm(plans)) {
    result.outcome = RestoreOutcome::kCancelled;
    return result;
  }

  for (std::size_t i = 0; i < areas.size(); ++i) {
    const RestorePlan& plan = plans[i].plan;
    AreaRestoreReport done;
    done.area = plans[i].area;
    // A skipped area is reported but leaves the outcome alone, so a restore in which all areas are
    // skipped ends as kComplete.
    if (!plan.supported || plan.nothing_in_archive || plan.items.empty()) {
      done.skipped = true;
      done.skipped_because = !plan.supported            ? plan.skipped_because
                             : plan.nothing_in_archive ? "the archive holds nothing of it"
                                                       : "nothing to write";
      result.areas.push_back(std::move(done));
      continue;
    }
    if (session.Cancelled()) {
      result.outcome = RestoreOutcome::kCancelled;
      return result;
    }
    done.result = areas[i]->Run(session, plan);
    const RestoreOutcome outcome = Outcome(done.result.outcome);
    // Stored before the outcome is acted on, so a cancelled or cut area still reports what it
    // wrote. The outcome is taken out first because this moves the report away.
    result.areas.push_back(std::move(done));
    if (outcome == RestoreOutcome::kLinkLost || outcome == RestoreOutcome::kCancelled) {
      result.outcome = outcome;
      return result;
    }
    // Refused items or an unreadable archive file do not stop the loop; later areas still run.
    result.outcome = Worse(result.outcome, outcome);
  }
  return result;
}

}  // namespace phonaria
