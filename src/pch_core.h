// Precompiled for the libraries that must not use Qt's widgets (the platform
// below platform/ui and the book engine): the Qt headers nearly every file
// includes, without QtWidgets, so that a widget included there fails to build.
#pragma once
#ifdef __cplusplus
#include <QtCore>
#include <QtGui>
#endif
