// The one header a page includes: the page contract (command table, replies, tasks, the
// document), the page kit's HTML pieces and page frame, message boxes and dialogs, the
// progress dialog, status texts, settings and the data folder, local file addresses, and the
// decoder of posted forms.
#pragma once

#include "app/file_dialog.h"
#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/kit/resources.h"
#include "app/local_files.h"
#include "app/page_module.h"
#include "app/page_table.h"
#include "app/progress_dialog.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/util/form.h"
