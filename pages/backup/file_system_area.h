// The backup area "files": the phone's file system byte for byte under files/ of the
// archive, each file under a safe local name, with its phone path in the manifest.
#pragma once

#include <string>

#include "pages/backup/backup_session.h"
#include "phone/folder_entry.h"

namespace phonaria {

class FileSystemArea : public BackupArea {
 public:
  std::string_view name() const override { return "files"; }
  // Walks the whole tree first (listings only), then reads what is missing from the archive
  // or differs from it by the size and time the phone lists; entries of files gone from the
  // phone leave the manifest and the archive.
  AreaResult Run(BackupSession& session) override;
};

// A listed time as the manifest's phone_time ("YYYY-MM-DD hh:mm:ss"), "" when none was listed.
std::string PhoneTimeText(const SystemTime& listed);

}  // namespace phonaria
