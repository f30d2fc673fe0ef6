#pragma once

#include <exception>

#include <QString>

class QWidget;
struct TBook;
class TMeisaiClientDataSet;
class TShapeBtn;

// Small pieces the scheduled-entry page and its panels build alike.
namespace ReservePageParts {

// A button of the page's bars, named for the tests and the help.
TShapeBtn *shapeButton(const QString &name, const QString &caption, QWidget *parent, int width = 80);

// Shows an error of the book in Japanese; the engine's own text follows it.
void showFailure(const QString &what, const std::exception &e);

// The open book's journal lines, or none while no book is open.
TMeisaiClientDataSet *lines(const TBook &book);

} // namespace ReservePageParts
