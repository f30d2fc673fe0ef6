#pragma once

// The run's one set of the book's objects under their global names, and the
// book made of them. Only the start-ups that make the book and hand it on
// include this header (the data module's own, the program's, the tests' and
// the benchmark's); every room is handed its book and never does, so one
// search for this file's name shows who may still reach the run's objects.

#include <QDate>
#include <QList>
#include <QString>

#include "engine/Book.h"
#include "engine/HimokuCache.h"
#include "engine/Vocabulary.h"
#include "engine/YosanWarn.h"
#include "platform/db/Currency.h"

class Database;
class TMyMemIniFile;

// The data module, its query module and the journal's save state.
extern TDatMod *DatMod;
extern TDatModSql *DatModSql;
extern TMeisaiSaveState MeisaiSaveState;
// The per-book store of the open book (DatMod->BookIni()) and the user's store.
extern TMyMemIniFile *DataIni;
extern TMyRegistryIniFile *RegIni;

// The objects TBook::values, caches and warns point at.
extern TProgramValues ProgramValues;
extern THimokuCaches HimokuCaches;
extern TYosanWarns YosanWarns;

inline uint16_t &CurYear = ProgramValues.CurYear;
inline uint16_t &CurMonth = ProgramValues.CurMonth;
inline bool &IsWin9x = ProgramValues.IsWin9x;
inline uint8_t &TaxCalcMode = ProgramValues.TaxCalcMode;
inline bool &IncludeReservedFlag = ProgramValues.IncludeReservedFlag;
inline bool &TokubetuShowFlag = ProgramValues.TokubetuShowFlag;
inline bool &KouzaUseFlag = ProgramValues.KouzaUseFlag;
inline uint16_t &CurSimeTuki = ProgramValues.CurSimeTuki;
inline int32_t &CurShiftNendo = ProgramValues.CurShiftNendo;
inline QDate &CurLockDate = ProgramValues.CurLockDate;

inline THimokuArray &IriHimokuArray = HimokuCaches.IriHimokuArray;
inline THimokuArray &DeruHimokuArray = HimokuCaches.DeruHimokuArray;
inline THimokuArray &KouzaHimokuArray = HimokuCaches.KouzaHimokuArray;
inline THimokuArray &VisibleHimokuArray = HimokuCaches.VisibleHimokuArray;
inline THimokuArray &AllHimokuArray = HimokuCaches.AllHimokuArray;
inline QList<THoliDayRec> &HoliDayList = HimokuCaches.HoliDayList;

inline TYosanWarn &IriYosanWarn = YosanWarns.Iri;
inline TYosanWarn &DeruYosanWarn = YosanWarns.Deru;

// The book made of the run's objects, for a start-up that hands it on.
TBook GlobalBook();
