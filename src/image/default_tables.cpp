#include "image/default_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "image/pager_charset.h"

namespace qrv47 {

namespace {

constexpr int kPromptRecords = 29;
constexpr int kChirpRecords = 2;
// Counted length "as written": the text's own number of characters.
constexpr int kOwnLength = -1;

// One prompt record as the source spells it.  Texts are UTF-8 so that the national letters
// stay readable here; they are encoded into the record's character set when the tables are
// built.  A text shorter than `length` is padded with spaces up to it.
struct PromptSource {
    std::uint8_t attribute;
    const char* text;
    int length = kOwnLength;
};

// ---------------------------------------------------------------------------------------
// System block, image 0x000-0x0FF.

// clang-format off
constexpr std::array<std::uint8_t, kSystemBlockSize> kSystemBlock{{
    /* 0x000 */ 0x55, 0xAA, 0xAA, 0x55, 0x00, 0x01, 0x42, 0x04,
    /* 0x008 */ 0x00, 0x00, 0x30, 0x01, 0x00, 0x08, 0x19, 0x0A,
    /* 0x010 */ 0x0A, 0x0A, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    /* 0x018 */ 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x30, 0x30,
    /* 0x020 */ 0x30, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
    /* 0x028 */ 0x08, 0x08, 0x08, 0x08, 0x5A, 0x96, 0xF2, 0x22,
    /* 0x030 */ 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x26, 0x00,
    /* 0x038 */ 0x00, 0x65, 0x40, 0x4E, 0x40, 0x04, 0x50, 0x00,
    /* 0x040 */ 0x01, 0x00, 0x03, 0x88, 0x02, 0x00, 0x00, 0x00,
    /* 0x048 */ 0x03, 0x80, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00,
    /* 0x050 */ 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
    /* 0x058 */ 0x0F, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0xCC,
    /* 0x060 */ 0x11, 0x80, 0x02, 0x06, 0x12, 0x80, 0x02, 0x06,
    /* 0x068 */ 0x13, 0x80, 0x02, 0x02, 0x14, 0x80, 0x02, 0x02,
    /* 0x070 */ 0x78, 0x00, 0x00, 0x03, 0x15, 0x00, 0x00, 0x00,
    /* 0x078 */ 0x16, 0x00, 0xC2, 0x01, 0x17, 0x00, 0x43, 0x00,
    /* 0x080 */ 0x18, 0x00, 0x42, 0x00, 0x19, 0x00, 0x43, 0x00,
    /* 0x088 */ 0x1A, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00,
    /* 0x090 */ 0x20, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x10,
    /* 0x098 */ 0x22, 0x00, 0x01, 0x00, 0x23, 0x00, 0x01, 0x00,
    /* 0x0A0 */ 0x24, 0x00, 0x01, 0x00, 0x25, 0x00, 0x01, 0x00,
    /* 0x0A8 */ 0x26, 0x00, 0x01, 0x00, 0x27, 0x00, 0x01, 0x00,
    /* 0x0B0 */ 0x80, 0x13, 0x56, 0x87, 0x81, 0x13, 0x56, 0x80,
    /* 0x0B8 */ 0x82, 0x00, 0x80, 0x01, 0x83, 0x00, 0x80, 0x01,
    /* 0x0C0 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
    /* 0x0C8 */ 0x86, 0x00, 0x80, 0x01, 0x87, 0x00, 0x80, 0x01,
    /* 0x0D0 */ 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x0D8 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x0E0 */ 0x13, 0x0D, 0x0F, 0x11, 0x13, 0x15, 0x17, 0x19,
    /* 0x0E8 */ 0x1B, 0x04, 0xA3, 0x20, 0xFF, 0x0F, 0x22, 0x22,
    /* 0x0F0 */ 0x00, 0x2A, 0x92, 0xED, 0x00, 0x2A, 0x92, 0x01,
    /* 0x0F8 */ 0xFF, 'Q',  'R',  'V',  'P',  'R',  'O',  'G',
}};
// clang-format on

// ---------------------------------------------------------------------------------------
// Tail block, image 0x344-0x3FF.  The English chirp records at 0x3B0 are copied in from the
// English chirp table, so the two can never disagree.

constexpr int kTailChirpOffset = kChirpTableAddress - kTailBlockAddress;  // 0x6C

// clang-format off
constexpr std::array<std::uint8_t, kTailBlockSize> kTailBlockWithoutChirps{{
    /* 0x344 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x350 */ 0x18, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x358 */ 0xFF, 0xFF, 0x20, 0xF0, 0x00, 0x00, 0x00, 0x00,
    /* 0x360 */ 0x92, 0xD6, 0x87, 0x12, 0xD6, 0x80, 0x12, 0xD6,
    /* 0x368 */ 0x81, 0x12, 0xD6, 0x82, 0x12, 0xD6, 0x83, 0x12,
    /* 0x370 */ 0xD6, 0x84, 0x02, 0x11, 0x40, 0x3C, 0x18, 0x08,
    /* 0x378 */ 0x3A, 0x0C, 0x00, 0x00, 0x06, 0x01, 0x08, 0x03,
    /* 0x380 */ 0x77, 0x77, 0x81, 0x8B, 0x64, 0x70, 0x03, 0xFF,
    /* 0x388 */ 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x0F, 0x0F, 0x00,
    /* 0x390 */ 0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x03,
    /* 0x398 */ 0x00, 0x10, 0x01, 0x00, 0x52, 0x40, 0xFF, 0xFF,
    /* 0x3A0 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x3A8 */ 0x03, 0x03, 0x03, 0x03, 0x04, 0x05, 0x00, 0xFF,
    /* 0x3B0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x3C4 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x3D8 */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    // Identification: a marker, then model, PCB version and software version.
    /* 0x3E0 */ 0x01, 'Q',  'R',  'V',  '4',  '7',  'V',  '1',
    /* 0x3E8 */ '.',  '0',  'V',  '5',  '.',  '0',  '0',  0xFF,
    // Status text left by the factory test.
    /* 0x3F0 */ 'F',  'A',  'C',  'T',  'R',  'Y',  'O',  'K',
    /* 0x3F8 */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
}};
// clang-format on

// ---------------------------------------------------------------------------------------
// Latin prompt tables, one record per line in image order; the logo comes first.

constexpr PromptSource kEnglishPrompts[kPromptRecords] = {
    {0x05, "MORVAN"},       {0x04, "NO PAGES"},       {0x44, "UP OR ESCAPE"},
    {0x44, "MESSAGE LOCK"}, {0x43, "MESSAGE UNLOCK"}, {0x48, "DELETE"},
    {0x45, "DELETE ALL"},   {0x44, "MOVE TO MEMO"},   {0x45, "SET SCROLL"},
    {0x46, "SET TIME"},     {0x46, "SET ALARM"},      {0x46, "SET ALERT"},
    {0x46, "PAGER OFF"},    {0x03, "TONE ONLY"},      {0x43, "SLEEP"},
    {0x43, "SILENT"},       {0x43, "PAGER OFF ?"},    {0x44, "DELETE ?"},
    {0x42, "DELETE ALL ?"}, {0x04, "TIME SET"},       {0x04, "ALARM SET"},
    {0x03, "SCROLL SET"},   {0x43, "AUTO SLEEP SET"}, {0x04, "START  END"},
    {0x45, "MESSAGE AREA"}, {0x44, "MAIL DROP AREA"}, {0x42, "SILENT & BEEP"},
    {0x47, "ZOOM IN"},      {0x46, "ZOOM OUT"},
};
constexpr PromptSource kEnglishChirps[kChirpRecords] = {
    {0x46, "CHIRP ON"},
    {0x46, "CHIRP OFF"},
};

constexpr PromptSource kSpanishPrompts[kPromptRecords] = {
    {0x05, "MORVAN"},           {0x05, "SIN MESAJES"},      {0x42, "ARRIBA PARA SALIR"},
    {0x42, "BLOQUEAR MENSAJE"}, {0x42, "DESBLOQ. MENSAJE"}, {0x47, "BORRAR"},
    {0x44, "BORRAR TODOS"},     {0x44, "MOVER A MEMO"},     {0x42, "ROLLO DE MENSAJE"},
    {0x44, "AJUSTAR HORA"},     {0x43, "AJUSTAR ALARMA"},   {0x42, "ALERTA SILENCIOSA"},
    {0x47, "APAGAR"},           {0x06, "SOLO TONO"},        {0x44, "DORMIDA"},
    {0x44, "SILENCIOSA"},       {0x46, "APAGAR ?"},         {0x46, "BORRAR ?"},
    {0x44, "BORRAR TODOS"},     {0x04, "AJUSTAR HORA"},     {0x03, "AJUSTAR ALARMA"},
    {0x02, "ROLLO DE MENSAJE"}, {0x44, "AUTO DORMIDA"},     {0x04, "ON      OFF"},
    {0x44, "MENSAJE AREA"},     {0x43, "MAIL DROP AREA"},   {0x44, "SILEN.-TONO"},
    {0x47, "ZOOM IN"},          {0x46, "ZOOM OUT"},
};
constexpr PromptSource kSpanishChirps[kChirpRecords] = {
    {0x46, "TIMBRE ON"},
    {0x45, "TIMBRE OFF"},
};

constexpr PromptSource kFrenchPrompts[kPromptRecords] = {
    {0x05, "MORVAN"},
    {0x03, "PAS DE MESSAGE"},
    {0x42, "MONTER OU SORTIR"},
    {0x44, "VERROUILLAGE"},
    {0x43, "DEVERROUILLAGE"},
    {0x45, "EFFACEMENT"},
    {0x44, "EFFACER TOUT"},
    {0x44, "DEP > MEMOIRE"},
    {0x43, "Reg.DEFILEMENT"},
    {0x46, "Reg.HEURE"},
    {0x45, "Reg.ALARME"},
    {0x45, "Reg.ALERTE"},
    {0x45, "ARRET PAGER"},
    {0x05, "TON UNIQUEMENT"},
    {0x44, "MISE EN VEILLE"},
    {0x44, "SILENCIEUX"},
    {0x44, "ARRET PAGER ?"},
    {0x44, "EFFACEMENT ?"},
    {0x43, "EFFACER TOUT ?"},
    {0x06, "Reg.HEURE"},
    {0x05, "Reg.ALARME"},
    {0x03, "Reg.DEFILEMENT"},
    {0x45, "REG.VEILLE"},
    {0x04, "DEPART  FIN"},
    {0x42, "ZONE DE MESSAGES"},
    {0x41, "ZONE BOITE LETTRES"},
    {0x43, "SILENCIEUX ET BEEP"},
    {0x46, "LOUPE+"},
    {0x46, "LOUPE-"},
};
constexpr PromptSource kFrenchChirps[kChirpRecords] = {
    {0x42, "AVEC MODE DISCRET"},
    {0x42, "SANS MODE DISCRET"},
};

// Windows Latin-1; the umlauts become pager codes only around a transfer.
constexpr PromptSource kGermanPrompts[kPromptRecords] = {
    {0x05, "MORVAN  "},  // two trailing spaces, counted in the length
    {0x03, "Keine Nachricht"},   {0x45, "Menü/zurück"},       {0x42, "Nachricht sichern"},
    {0x42, "Nachr. freigeben"},  {0x42, "Nachricht löschen"}, {0x44, "Alle löschen"},
    {0x42, "Als Notiz sichern"}, {0x45, "Scrollrate"},        {0x45, "Uhr stellen"},
    {0x43, "Wecker stellen"},    {0x43, "Alarmart wählen"},   {0x46, "Pager aus"},
    {0x00, "Nur Ton"},           {0x43, "Stiller Alarm"},     {0x43, "Vibration"},
    {0x45, "Pager aus ?"},       {0x46, "Löschen ?"},         {0x43, "Alle löschen ?"},
    {0x25, "Uhr stellen"},       {0x23, "Wecker stellen"},    {0x25, "Scrollrate"},
    {0x42, "Automat. Aussch."},  {0x27, "Start    Ende"},     {0x43, "Private Nachr."},
    {0x43, "Öffentl. Nachr."},   {0x43, "Vibr., dann Ton"},   {0x45, "Vergrößern"},
    {0x45, "Verkleinern"},
};
constexpr PromptSource kGermanChirps[kChirpRecords] = {
    {0x44, "Kurz-Piep ein"},
    {0x44, "Kurz-Piep aus"},
};

// ---------------------------------------------------------------------------------------
// Russian prompt tables, encoded as on-screen keyboard codes.  The Russian editor shows all
// 18 cells of a row and aligns within them, so the texts are padded with spaces to the full
// record (the tone-only prompt to 17 of them).

constexpr PromptSource kRussianPrompts[kPromptRecords] = {
    {0x05, "MORVAN", 6},               // the logo stays Latin
    {0x03, "НЕТ СООБЩЕНИЙ", 18},       // NO PAGES
    {0x43, "ВВЕРХ ИЛИ ВЫХОД", 18},     // UP OR ESCAPE
    {0x43, "ЗАЩИТА СООБЩЕНИЯ", 18},    // MESSAGE LOCK
    {0x43, "СНЯТЬ ЗАЩИТУ", 18},        // MESSAGE UNLOCK
    {0x43, "УДАЛИТЬ", 18},             // DELETE
    {0x43, "УДАЛИТЬ ВСЕ", 18},         // DELETE ALL
    {0x43, "ПЕРЕНОС В ЗАМЕТКИ", 18},   // MOVE TO MEMO
    {0x43, "СКОРОСТЬ ПРОКРУТКИ", 18},  // SET SCROLL
    {0x43, "УСТАНОВКА ВРЕМЕНИ", 18},   // SET TIME
    {0x43, "УСТАН. БУДИЛЬНИКА", 18},   // SET ALARM
    {0x43, "УСТАН. СИГНАЛА", 18},      // SET ALERT
    {0x43, "ВЫКЛЮЧИТЬ ПЕЙДЖЕР", 18},   // PAGER OFF
    {0x05, "ТОЛЬКО ТОН", 17},          // TONE ONLY
    {0x43, "СПЯЩИЙ РЕЖИМ", 18},        // SLEEP
    {0x43, "БЕЗ ЗВУКА", 18},           // SILENT
    {0x43, "ВЫКЛ. ПЕЙДЖЕР ?", 18},     // PAGER OFF ?
    {0x43, "УДАЛИТЬ ?", 18},           // DELETE ?
    {0x43, "УДАЛИТЬ ВСЕ ?", 18},       // DELETE ALL ?
    {0x03, "ВРЕМЯ УСТАНОВЛЕНО", 18},   // TIME SET
    {0x03, "БУДИЛЬНИК ВКЛЮЧЕН", 18},   // ALARM SET
    {0x03, "ПРОКРУТКА ЗАДАНА", 18},    // SCROLL SET
    {0x43, "АВТО СПЯЩИЙ РЕЖИМ", 18},   // AUTO SLEEP SET
    {0x03, "НАЧАЛО  КОНЕЦ", 18},       // START  END
    {0x43, "ОБЛАСТЬ СООБЩЕНИЙ", 18},   // MESSAGE AREA
    {0x43, "ОБЛАСТЬ РАССЫЛОК", 18},    // MAIL DROP AREA
    {0x43, "ТИХИЙ + СИГНАЛ", 18},      // SILENT & BEEP
    {0x43, "УВЕЛИЧИТЬ", 18},           // ZOOM IN
    {0x43, "УМЕНЬШИТЬ", 18},           // ZOOM OUT
};
constexpr PromptSource kRussianChirps[kChirpRecords] = {
    {0x43, "КРАТКИЙ ЗВУК ВКЛ", 18},   // CHIRP ON
    {0x43, "КРАТКИЙ ЗВУК ВЫКЛ", 18},  // CHIRP OFF
};

// ---------------------------------------------------------------------------------------
// Building.  The sources above are compiled in, so a character without a code or a text too
// long for its record is a defect of this file: it is thrown, and the first use of the
// tables (every test of them) fails with the record named.

using CharEncoder = std::optional<std::uint8_t> (*)(char32_t);

std::optional<std::uint8_t> latin1_code(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    return std::nullopt;
}

// Decodes one UTF-8 sequence at `pos`, advancing it; nothing for a malformed sequence.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else {
        return std::nullopt;  // the tables need nothing beyond the Basic Multilingual Plane
    }
    if (pos + extra >= s.size()) return std::nullopt;  // truncated sequence
    for (int i = 1; i <= extra; ++i) {
        const unsigned char cont = byte(pos + i);
        if ((cont & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (cont & 0x3F);
    }
    pos += 1 + extra;
    return c;
}

std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04lX", static_cast<unsigned long>(c));
    return name;
}

[[noreturn]] void fail_record(const char* table, int record, const std::string& why) {
    throw std::logic_error(std::string("default ") + table + " table, record " +
                           std::to_string(record) + ": " + why);
}

void encode_record(const PromptSource& source, CharEncoder encode, const char* table, int record,
                   std::uint8_t* out) {
    std::uint8_t text[kPromptTextCapacity];
    int n = 0;
    const std::string_view s(source.text);
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t at = pos;
        const std::optional<char32_t> c = next_code_point(s, pos);
        if (!c) fail_record(table, record, "malformed UTF-8 at byte " + std::to_string(at));
        const std::optional<std::uint8_t> code = encode(*c);
        if (!code) fail_record(table, record, "character " + code_point_name(*c) + " has no code");
        if (n == kPromptTextCapacity) fail_record(table, record, "text longer than 18 characters");
        text[n++] = *code;
    }
    const int length = source.length == kOwnLength ? n : source.length;
    if (length < n || length > kPromptTextCapacity)
        fail_record(table, record, "counted length " + std::to_string(length) + " does not fit");

    out[0] = source.attribute;
    out[1] = static_cast<std::uint8_t>(length);
    for (int i = 0; i < kPromptTextCapacity; ++i) out[2 + i] = i < n ? text[i] : ' ';
}

template <std::size_t N, std::size_t Records>
void encode_table(const PromptSource (&sources)[Records], CharEncoder encode, const char* table,
                  std::array<std::uint8_t, N>& out) {
    static_assert(N == Records * kPromptRecordSize, "table size and record count disagree");
    for (std::size_t r = 0; r < Records; ++r)
        encode_record(sources[r], encode, table, static_cast<int>(r),
                      out.data() + r * kPromptRecordSize);
}

struct LanguageSources {
    Language language;
    const char* name;
    const PromptSource (&prompts)[kPromptRecords];
    const PromptSource (&chirps)[kChirpRecords];
    CharEncoder encode;
};

DefaultTables build_tables() {
    DefaultTables t;
    t.system_block = kSystemBlock;

    const LanguageSources languages[] = {
        {Language::English, language_name(Language::English), kEnglishPrompts, kEnglishChirps,
         latin1_code},
        {Language::Russian, language_name(Language::Russian), kRussianPrompts, kRussianChirps,
         RussianKeyCode},
        {Language::Spanish, language_name(Language::Spanish), kSpanishPrompts, kSpanishChirps,
         latin1_code},
        {Language::French, language_name(Language::French), kFrenchPrompts, kFrenchChirps,
         latin1_code},
        {Language::German, language_name(Language::German), kGermanPrompts, kGermanChirps,
         latin1_code},
    };
    for (const LanguageSources& l : languages) {
        const int i = static_cast<int>(l.language);
        encode_table(l.prompts, l.encode, (std::string(l.name) + " prompt").c_str(), t.prompts[i]);
        encode_table(l.chirps, l.encode, (std::string(l.name) + " chirp").c_str(), t.chirps[i]);
    }

    t.tail_block = kTailBlockWithoutChirps;
    const auto& english_chirps = t.chirp_table(Language::English);
    std::copy(english_chirps.begin(), english_chirps.end(),
              t.tail_block.begin() + kTailChirpOffset);
    return t;
}

bool valid_language(Language language) {
    const int i = static_cast<int>(language);
    return i >= 0 && i < kLanguageCount;
}

bool is_prompt_record_address(int address) {
    if (address >= kPromptTableAddress && address < kPromptTableAddress + kPromptTableSize)
        return (address - kPromptTableAddress) % kPromptRecordSize == 0;
    return address == kChirpTableAddress || address == kChirpTableAddress + kPromptRecordSize;
}

}  // namespace

std::uint8_t language_code(Language language) {
    static constexpr std::array<std::uint8_t, kLanguageCount> kCodes{{0, 5, 6, 8, 3}};
    return kCodes.at(static_cast<std::size_t>(language));
}

const char* language_name(Language language) {
    static constexpr std::array<const char*, kLanguageCount> kNames{
        {"English", "Spanish", "French", "German", "Russian"}};
    return kNames.at(static_cast<std::size_t>(language));
}

std::optional<Language> language_of_code(int code) {
    for (int i = 0; i < kLanguageCount; ++i)
        if (language_code(static_cast<Language>(i)) == code) return static_cast<Language>(i);
    return std::nullopt;
}

const DefaultTables& default_tables() {
    static const DefaultTables tables = build_tables();
    return tables;
}

PagerImage assemble_default_image(const DefaultTables& tables) {
    PagerImage image{};
    std::copy(tables.system_block.begin(), tables.system_block.end(),
              image.begin() + kSystemBlockAddress);
    std::copy(tables.tail_block.begin(), tables.tail_block.end(),
              image.begin() + kTailBlockAddress);
    const auto& english = tables.prompt_table(Language::English);
    std::copy(english.begin(), english.end(), image.begin() + kPromptTableAddress);
    return image;
}

void copy_language(PagerImage& image, const DefaultTables& tables, Language language) {
    if (!valid_language(language)) throw std::out_of_range("copy_language: no such language");
    const auto& prompts = tables.prompt_table(language);
    const auto& chirps = tables.chirp_table(language);
    std::copy(prompts.begin(), prompts.end(), image.begin() + kPromptTableAddress);
    std::copy(chirps.begin(), chirps.end(), image.begin() + kChirpTableAddress);
}

bool restore_prompt(PagerImage& image, const DefaultTables& tables, Language language,
                    int record_address) {
    if (!valid_language(language) || !is_prompt_record_address(record_address)) return false;
    const std::uint8_t* source =
        record_address >= kChirpTableAddress
            ? tables.chirp_table(language).data() + (record_address - kChirpTableAddress)
            : tables.prompt_table(language).data() + (record_address - kPromptTableAddress);
    std::copy(source, source + kPromptRecordSize, image.begin() + record_address);
    return true;
}

}  // namespace qrv47
