/*
 * Renders the page's path, listing and memory figures as its document, and on publishing shows the
 * file pane and passes it the same listing, so that tree and pane agree on the folder.
 */
#include "pages/explorer/explorer_page.h"

#include "app/view.h"
#include "pages/explorer/file_view.h"
#include "phone/phone_link.h"

namespace phonaria {

ExplorerPage* ExplorerPage::Instance() {
  View* view = View::Instance();
  return view ? view->FindModule<ExplorerPage>() : nullptr;
}

std::unique_ptr<PageModule> MakeExplorerPage() { return std::make_unique<ExplorerPage>(); }

std::string ExplorerPage::Document() const {
  return ExplorerPageHtml(current_path_, listing_.entries(), memory_, IsPhoneConnected() && IsBfbMode());
}

void ExplorerPage::OnPublished() {
  if (View* v = view()) v->ShowFilePane();
  FileView::Get().Update(listing_);
}

}  // namespace phonaria
