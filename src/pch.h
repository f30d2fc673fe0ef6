// Precompiled for every library and test that may use widgets: the Qt headers
// nearly every file includes.
#pragma once
#ifdef __cplusplus
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#endif
