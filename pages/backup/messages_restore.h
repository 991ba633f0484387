// The restore area "messages": every message of the archive's list files (SIM and phone
// storage alike) stored into the phone's own storage ("ME") with its status, as the
// short-message page stores a message. Messages are added: nothing on the phone is replaced.
#pragma once

#include "pages/backup/restore_session.h"

namespace phonaria {

class MessagesRestore : public RestoreArea {
 public:
  std::string_view name() const override { return "messages"; }
  // One item per message of messages/sim.sml, then messages/phone.sml (as the manifest lists
  // them); the note says how many free places phone storage has now.
  RestorePlan Plan(RestoreSession& session) override;
  // Stores the planned messages in turn; each the phone does not take (storage full, a PDU it
  // refuses, one kept without its PDU) is named in `refused` with the reason.
  RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) override;
};

}  // namespace phonaria
