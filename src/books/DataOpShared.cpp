/*
 * Builds the widgets the data-operation pages share, a bold title, a titled column of radio
 * buttons and the あいまい抽出 search choices, and turns a column-title click into the page's sort field
 * and direction.
 */
#include "books/DataOpShared.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace DataOp {

QLabel *addTitle(QVBoxLayout *column, const QString &text, QWidget *page)
{
    auto *title = new QLabel(text, page);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    return title;
}

QGroupBox *newChoiceBox(const QString &title, const QStringList &texts, int chosen, QWidget *parent,
                        QButtonGroup *&group, QObject *owner)
{
    auto *box = new QGroupBox(title, parent);
    auto *column = new QVBoxLayout(box);
    // The group belongs to owner, not to the box, so its lifetime follows owner.
    group = new QButtonGroup(owner);
    for (int i = 0; i < texts.size(); ++i) {
        auto *r = new QRadioButton(texts.at(i), box);
        group->addButton(r, i);
        column->addWidget(r);
    }
    // chosen must be an index of texts; no button has any other id.
    group->button(chosen)->setChecked(true);
    return box;
}

QGroupBox *newLikeChoices(QWidget *parent, QButtonGroup *&group, QObject *owner)
{
    return newChoiceBox(u"あいまい抽出"_s, {u"しない"_s, u"～から始まる"_s, u"～を含む"_s}, 0, parent, group, owner);
}

bool sortByTitle(const QString &field, QString &sortField, bool &descending)
{
    if (field.isEmpty())
        return false;
    // Example: sorted by CODE ascending, a click on CODE gives CODE descending; a click on NAME
    // then gives NAME ascending.
    descending = field == sortField ? !descending : false;
    sortField = field;
    return true;
}

} // namespace DataOp
