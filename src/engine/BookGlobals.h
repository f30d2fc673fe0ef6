#pragma once

// The run-wide objects of the engine under the global names the rooms not yet
// handed a TBook still use, and the book made of them. Only the start-up and
// those rooms include this header: a room that is handed its book never does,
// so what is still to convert is found by one search for this file's name.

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

// The book of the globals, for a room not yet handed one that makes a part
// that is.
TBook GlobalBook();

// The engine's routines as they were called before they took the book.
void CommitDataChanges(TDatMod *dm);
inline void CommitDataChanges() { CommitDataChanges(DatMod); }
QDate GetFurikomiDate(const TBook &book, int code, int nendo, int month);
inline QDate GetFurikomiDate(int code, int nendo, int month) { return GetFurikomiDate(GlobalBook(), code, nendo, month); }
bool IsSameIriDeruSime(const THimokuCaches &caches);
inline bool IsSameIriDeruSime() { return IsSameIriDeruSime(HimokuCaches); }
bool IsUniformSime(const THimokuCaches &caches);
inline bool IsUniformSime() { return IsUniformSime(HimokuCaches); }
class ClientDataSet;
bool ConfirmSaveChanges(TDatMod *dm, ClientDataSet &dataSet);
inline bool ConfirmSaveChanges(ClientDataSet &dataSet) { return ConfirmSaveChanges(DatMod, dataSet); }
QString HimokuCodeToName(TDatMod &dm, int code);
QString HinmeiCodeToName(TDatMod &dm, int code);
QString ShopCodeToName(TDatMod &dm, int code);
QString PersonCodeToName(TDatMod &dm, int code);
inline QString HimokuCodeToName(int code) { return HimokuCodeToName(*DatMod, code); }
inline QString HinmeiCodeToName(int code) { return HinmeiCodeToName(*DatMod, code); }
inline QString ShopCodeToName(int code) { return ShopCodeToName(*DatMod, code); }
inline QString PersonCodeToName(int code) { return PersonCodeToName(*DatMod, code); }
bool AddHinmeiListItem(TDatMod &dm, int category, int itemCode, const QString &name, int zeiAtukai,
                       double quantity, Currency amount);
inline bool AddHinmeiListItem(int category, int itemCode, const QString &name, int zeiAtukai, double quantity,
                              Currency amount)
{
    return AddHinmeiListItem(*DatMod, category, itemCode, name, zeiAtukai, quantity, amount);
}
bool AddShopListItem(TDatMod &dm, int category, int shopCode, const QString &name);
inline bool AddShopListItem(int category, int shopCode, const QString &name)
{
    return AddShopListItem(*DatMod, category, shopCode, name);
}
bool AddHinmeiListSubItem(TDatMod &dm, int category, int parentCode, int itemCode, const QString &name,
                          int zeiAtukai, double quantity, Currency amount);
inline bool AddHinmeiListSubItem(int category, int parentCode, int itemCode, const QString &name, int zeiAtukai,
                                 double quantity, Currency amount)
{
    return AddHinmeiListSubItem(*DatMod, category, parentCode, itemCode, name, zeiAtukai, quantity, amount);
}
bool AddShopListSubItem(TDatMod &dm, int category, int parentCode, int shopCode, const QString &name);
inline bool AddShopListSubItem(int category, int parentCode, int shopCode, const QString &name)
{
    return AddShopListSubItem(*DatMod, category, parentCode, shopCode, name);
}
bool AddPerson(TDatMod &dm, const QString &name);
inline bool AddPerson(const QString &name) { return AddPerson(*DatMod, name); }
class DataSet;
class TMeisaiClientDataSet;
struct TReserveCard;
int GenerateReserveLines(TDatMod *dm, TMeisaiClientDataSet &lines, const TReserveCard &card, const QDate &today,
                         const QDate &lockDate, const HolidayTest &isHoliday);
inline int GenerateReserveLines(TMeisaiClientDataSet &lines, const TReserveCard &card, const QDate &today,
                                const QDate &lockDate, const HolidayTest &isHoliday)
{
    return GenerateReserveLines(DatMod, lines, card, today, lockDate, isHoliday);
}
bool ApplyMeisaiUpdates(const TBook &book);
inline bool ApplyMeisaiUpdates() { return ApplyMeisaiUpdates(GlobalBook()); }
bool IsBlankMeisaiLine(TDatMod *dm, DataSet &dataSet);
inline bool IsBlankMeisaiLine(DataSet &dataSet) { return IsBlankMeisaiLine(DatMod, dataSet); }
void TouchMeisaiFirstLine(const TBook &book);
inline void TouchMeisaiFirstLine() { TouchMeisaiFirstLine(GlobalBook()); }
bool ValidateMeisaiLines(const TBook &book);
inline bool ValidateMeisaiLines() { return ValidateMeisaiLines(GlobalBook()); }
bool NumberMeisaiLines(const TBook &book);
inline bool NumberMeisaiLines() { return NumberMeisaiLines(GlobalBook()); }
void WriteMeisaiDirect(const TBook &book);
inline void WriteMeisaiDirect() { WriteMeisaiDirect(GlobalBook()); }
void AppendMeisaiLine(TDatMod *dm, DataSet &dataSet);
inline void AppendMeisaiLine(DataSet &dataSet) { AppendMeisaiLine(DatMod, dataSet); }
void PrepareMeisaiLines(TDatMod &dm);
inline void PrepareMeisaiLines() { PrepareMeisaiLines(*DatMod); }
class Field;
void ApplyKariKasiGaku(TDatMod &dm, Field &field);
inline void ApplyKariKasiGaku(Field &field) { ApplyKariKasiGaku(*DatMod, field); }
void ApplyPickedValue(const TBook &book, DataSet &dataSet, Field &field, int code, const QString &name);
inline void ApplyPickedValue(DataSet &dataSet, Field &field, int code, const QString &name)
{
    ApplyPickedValue(GlobalBook(), dataSet, field, code, name);
}
void SetMeisaiFieldValue(const TBook &book, Field *field, int writeMode, bool newLine, bool allLines, int code,
                         bool setQuantity, bool setAmount, const QString &name, const QDate &date, int monthCode);
inline void SetMeisaiFieldValue(Field *field, int writeMode, bool newLine, bool allLines, int code, bool setQuantity,
                                bool setAmount, const QString &name, const QDate &date, int monthCode)
{
    SetMeisaiFieldValue(GlobalBook(), field, writeMode, newLine, allLines, code, setQuantity, setAmount, name, date,
                        monthCode);
}
class QFont;
class QColor;
void SaveFontToRegistry(TMyRegistryIniFile *reg, const QString &section, const QFont &font, const QColor &color);
void LoadFontFromRegistry(TMyRegistryIniFile *reg, const QString &section, QFont &font, QColor &color);
inline void SaveFontToRegistry(const QString &section, const QFont &font, const QColor &color)
{
    SaveFontToRegistry(RegIni, section, font, color);
}
inline void LoadFontFromRegistry(const QString &section, QFont &font, QColor &color)
{
    LoadFontFromRegistry(RegIni, section, font, color);
}
inline void ResetProgramValues() { ProgramValues.Reset(); }
Currency RoundAmount(Currency amount, int taxCalcMode);
inline Currency RoundAmount(Currency amount) { return RoundAmount(amount, TaxCalcMode); }
inline void LoadHimokuCaches() { LoadHimokuCaches(GlobalBook()); }
inline void LoadHimokuCaches(Database &db) { LoadHimokuCaches(HimokuCaches, db, TokubetuShowFlag); }
inline void ClearHimokuCaches() { ClearHimokuCaches(HimokuCaches); }
inline int GetHimokuCodeByName(const QString &name, int kind) { return GetHimokuCodeByName(HimokuCaches, name, kind); }
inline int GetHimokuKind(int code) { return GetHimokuKind(HimokuCaches, code); }
inline int GetHimokuBu1(int code) { return GetHimokuBu1(HimokuCaches, code); }
inline bool GetHimokuData(int code, THimokuData &record) { return GetHimokuData(HimokuCaches, code, record); }
inline bool GetAllHimokuData(int code, THimokuData &record) { return GetAllHimokuData(HimokuCaches, code, record); }
inline void LoadHolidayList() { LoadHolidayList(GlobalBook()); }
inline void LoadHolidayList(Database &db) { LoadHolidayList(HimokuCaches, db); }
inline void AddHoliday(const QString &name, const QDate &date) { AddHoliday(HimokuCaches, name, date); }
inline bool IsHoliday(const QDate &date) { return IsHoliday(HimokuCaches, date); }
inline QString GetHolidayName(const QDate &date) { return GetHolidayName(HimokuCaches, date); }
inline int GetGroupSimeShift(int kind) { return GetGroupSimeShift(HimokuCaches, kind); }
inline void GetHimokuSimePeriod(Database &db, int code, int nendo, int month, int simeTuki, int shiftNendo,
                                int &closingDay, int &simeShift, QDate &start, QDate &end)
{
    GetHimokuSimePeriod(HimokuCaches, db, code, nendo, month, simeTuki, shiftNendo, closingDay, simeShift, start,
                        end);
}
inline void FindHimokuSimeMonth(Database &db, int code, int simeTuki, int shiftNendo, const QDate &date, int &nendo,
                                int &month, int &closingDay, int &simeShift, int &days, QDate &start, QDate &end)
{
    FindHimokuSimeMonth(HimokuCaches, db, code, simeTuki, shiftNendo, date, nendo, month, closingDay, simeShift,
                        days, start, end);
}
inline void GetHimokuNendoPeriod(Database &db, int code, int nendo, int simeTuki, int shiftNendo, QDate &start,
                                 QDate &end)
{
    GetHimokuNendoPeriod(HimokuCaches, db, code, nendo, simeTuki, shiftNendo, start, end);
}
