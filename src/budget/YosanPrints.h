#pragma once

class TFrameYosan;

// The prints of the 予算 page. A report builds its preview from the page, shows
// it modally and frees it; with nothing to print the user is told so and no
// preview opens.

// The month's budget against its actuals; the page is left on the expense side.
void PrintYosanReport(TFrameYosan *page);
