#pragma once

class TFormPrintPreViewHyou;
class TFrameKouzaSyukei;

// The prints of the 通帳 page. A report builds its preview from the page, shows
// it modally and frees it; with nothing to print the user is told so and no
// preview opens.
// A table preview is set up and not yet shown: the caller owns it; split
// spreads the columns over two pages.

// Overviews: the household balance sheet of the two overview tables.
void PrintSisanGaiyoReport(TFrameKouzaSyukei *page);
// The shown account's register as an automatic grid report, the balance
// carried from page to page.
void PrintTutyoReport(TFrameKouzaSyukei *page);
// Detail view: the detail table with tall rows.
TFormPrintPreViewHyou *NewKouzaSyukeiHyouPreview(TFrameKouzaSyukei *page, bool split);
