#pragma once

class TFrameTyuSyutu;

// The prints of the 抽出 page. A report builds its preview from the page, shows
// it modally and frees it; with nothing to print the user is told so and no
// preview opens.

// One of the result lists (income, expense or transfers) as a grid report
// under the period the pickers give.
void PrintTyuSyutuReport(TFrameTyuSyutu *page, int result);
