#pragma once
// Settings of the report queue and of the crash logs, as the settings store's
// getters take them (group, key).

namespace vynoa {

// Group app_setting.
inline constexpr char SETTING_GROUP_APP[] = "app_setting";
// The report service's DSN; absent or empty: REPORT_DSN.
inline constexpr char SETTING_KEY_REPORT_DSN[] = "app_setting_report_dsn";
// PEM file of certificates trusted besides the system's (a private service, tests).
inline constexpr char SETTING_KEY_EXTRA_CA_FILE[] = "app_setting_extra_ca_file";

// Group crash_with_log: the crash log not yet dealt with, and the user's
// answer to the upload question.
inline constexpr char SETTING_GROUP_CRASH_LOG[] = "crash_with_log";
inline constexpr char SETTING_CL_LATEST_CRASH_DUMP_ID[] = "cl_latest_crash_dump_id";            // text, ""
inline constexpr char SETTING_CL_LATEST_CRASH_WORK_ID[] = "cl_latest_crash_work_id";            // int, 0
inline constexpr char SETTING_CL_IS_NR_SHOW_UPLOAD_CRASH_TIPS[] = "cl_is_nr_show_upload_crash_tips";  // bool, false
inline constexpr char SETTING_CL_IS_UPLOAD_CRASH_PRO_FILE[] = "cl_is_upload_crash_pro_file";   // bool, false

}  // namespace vynoa
