#pragma once

#include "journal/FrameDeru.h"

// The 収入 (income) page: the expense page's layout with the income categories
// down the month's table. The user books pay and other income per day and
// category, with the account it went into; the slip mode enters a bank
// transfer received with its lines.
//
// Each line credits the row's category (KASICODE) and debits an account
// (KARICODE).
class TFrameIri : public TFrameDeru
{
    Q_OBJECT
public:
    TFrameIri(const TPageContext &context, QWidget *parent = nullptr);
    ~TFrameIri() override;

    TPageNo PageNo() override { return TPageNo::Iri; }
    void SetHelpContexts() override;
    void BuildColumnList(TInputMode mode) override;
};
