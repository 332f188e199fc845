#pragma once
// The personal store and the fourteen mail-drop stores: memory, history depth and alert, under
// two shared limits (27 KB of memory, a history total of 70).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image/pager_image.h"

namespace qrv47 {

inline constexpr int kMailDrops = 14;         // drops 1-9, A-E
inline constexpr int kMemoryLimit = 432;      // 27 KB in 1/16 KB
inline constexpr int kHistoryLimit = 70;
inline constexpr int kMailMemoryEntries = 6;  // 0.5 KB ... 3.0 KB
inline constexpr int kPersonalMemoryEntries = 13;  // 3 KB ... 15 KB
inline constexpr int kHistoryEntries = 10;    // depth 0 ... 9
inline constexpr int kMailAlertEntries = 4;   // "Disable", "Beep", "1 sec", "16 sec"
inline constexpr int kPersonalAlertEntries = 5;

bool mail_alert_on(const PagerImage& image, int drop);
void set_mail_alert_on(PagerImage& image, int drop, bool on);

int history_total(const PagerImage& image);
int memory_total(const PagerImage& image);
// Sums of the other stores, as a limit check needs them.
int history_of_others(const PagerImage& image, int drop);
int memory_of_others(const PagerImage& image, int list);  // list 14 = personal

// List entries shown for the stored bytes; nullopt when no entry represents the byte.
std::optional<int> mail_memory_entry(const PagerImage& image, int drop);
std::optional<int> personal_memory_entry(const PagerImage& image);
std::optional<int> history_entry(const PagerImage& image, int drop);
std::optional<int> mail_alert_entry(const PagerImage& image, int drop);
std::optional<int> personal_alert_entry(const PagerImage& image);

// Alert writes.
void write_personal_alert(PagerImage& image, int entry);  // 2, 8, 16, 32, 255
void write_mail_alert(PagerImage& image, int drop, int entry);

// The largest entry that keeps a limit, given the other stores; when even the smallest entry
// does not fit, the smallest (the store cannot give back more than that).
int fit_history(int wanted, int others);
int fit_mail_memory(int wanted, int others);
int fit_personal_memory(int wanted, int others);

// Summary cells of the main window ("Memory(KB)", "History", "Alert Length"); column 0 is
// the personal store, columns 1-14 the mail drops.  nullopt: the cell keeps what it showed.
std::string summary_memory(const PagerImage& image, int column);
std::string summary_history(const PagerImage& image, int column);
std::optional<std::string> summary_alert(const PagerImage& image, int column);

}  // namespace qrv47
