#pragma once

class QBoxLayout;
class TFrameDeru;

// The 設定 button of a journal page: the category settings dialog opened on
// the page's own kind.
void InstallDeruSettingsButton(TFrameDeru *page, QBoxLayout *bar);

// What the button does: saves the page, opens the category settings on the
// page's kind and shows the page afresh.
void OpenDeruCategorySettings(TFrameDeru *page);
