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

void ExplorerPage::Render() {
  BeginDocument();
  Write(ExplorerPageHtml(current_path_, listing_.entries(), memory_, IsPhoneConnected() && IsBfbMode()));
  if (View* v = view()) v->ShowFilePane();
  FileView::Get().Update(listing_);
  EndDocument();
}

}  // namespace phonaria
