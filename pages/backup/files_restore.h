// The restore area "files": every file the archive holds under files/ written back to its
// phone path (as the manifest lists it, not the local name), its folders made as needed,
// through the link's folder and upload operations the file manager uses. The phone's hidden
// store folder is no part of files/ and is never written from here.
#pragma once

#include "pages/backup/restore_session.h"

namespace phonaria {

class FilesRestore : public RestoreArea {
 public:
  std::string_view name() const override { return "files"; }
  // Lists each phone folder the archive's files go to: what a file replaces (its listed size
  // and time) or that its place is free. A phone without a file system is not supported.
  RestorePlan Plan(RestoreSession& session) override;
  // Writes the files in the manifest's order; a file the phone refuses (a name it does not
  // take, a full memory) is named and the next one follows.
  RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) override;
};

}  // namespace phonaria
