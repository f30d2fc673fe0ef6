#pragma once

class TFormPrintPreViewHyou;
class TFrameNenSyusi;

// The prints of the 集計 page. A report builds its preview from the page, shows
// it modally and frees it; with nothing to print the user is told so and no
// preview opens.
// A table preview is set up and not yet shown: the caller owns it; split
// spreads the columns over two pages.

// The lines of the detail list as a grid report under the chosen row's name
// and period.
void PrintNenSyukeiReport(TFrameNenSyusi *page);
// The balance, income, expense and account tables on one page.
TFormPrintPreViewHyou *NewNenSyusiHyouPreview(TFrameNenSyusi *page, bool split);
