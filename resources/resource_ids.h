#pragma once

// Control ids of the dialog templates. The standard commands keep the values the
// templates give them: 1 is the OK (default) command, 2 Cancel (named apart from
// Windows' own IDOK and IDCANCEL macros, which would replace these names).
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;

// Main window
inline constexpr int IDC_SELECT_ALL = 1000;
inline constexpr int IDC_CLEAR_ALL = 1001;
inline constexpr int IDC_SEARCH = 1002;
inline constexpr int IDC_ASSIGN_IP = 1003;
inline constexpr int IDC_HOME_PAGE = 1004;
inline constexpr int IDC_FIRMWARE_UPGRADE = 1005;
inline constexpr int IDC_CAMERA_PROFILE_UPLOAD = 1006;
inline constexpr int IDC_IMAGE_PROFILE_UPLOAD = 1007;
inline constexpr int IDC_CAMERA_LIST = 1008;
inline constexpr int IDC_MODEL_NAME = 1009;
inline constexpr int IDC_IP = 1010;
inline constexpr int IDC_MAC = 1011;
inline constexpr int IDC_UUID = 1012;
inline constexpr int IDC_SN = 1013;
inline constexpr int IDC_VERSION = 1014;
inline constexpr int IDC_PREVIEW = 1015;
inline constexpr int IDC_TEST = 1028;
inline constexpr int IDC_FIND_CAMERA = 1050;

// IP address configuration
inline constexpr int IDC_ENABLE_DHCP = 1016;
inline constexpr int IDC_STATIC_IP_ADDRESS = 1017;
inline constexpr int IDC_IP_VALUE = 1018;
inline constexpr int IDC_NETMASK_VALUE = 1019;
inline constexpr int IDC_GATEWAY_VALUE = 1020;
inline constexpr int IDC_DNS1_VALUE = 1021;
inline constexpr int IDC_DNS2_VALUE = 1022;
inline constexpr int IDC_CAMERA_IDENTITY = 1033;

// Firmware upgrade and search progress
inline constexpr int IDC_PROGRESS = 1023;
inline constexpr int IDC_PHASE = 1024;
inline constexpr int IDC_PERCENT = 1025;
inline constexpr int IDC_CAMERA_COUNT = 1026;
inline constexpr int IDC_ELAPSED_TIME = 1027;

// The camera list's context menu
inline constexpr int IDM_OPEN_HOME_PAGE = 1100;
inline constexpr int IDM_COPY_IP_ADDRESS = 1101;
inline constexpr int IDM_COPY_MAC_ADDRESS = 1102;
inline constexpr int IDM_ASSIGN_IP = 1103;
inline constexpr int IDM_FIRMWARE_UPGRADE = 1104;
inline constexpr int IDM_CAMERA_LOGIN = 1105;
inline constexpr int IDM_EXPORT_LIST = 1106;
inline constexpr int IDM_ASSIGN_IP_TO_CHECKED = 1107;

// Page addresses that no browser opened
inline constexpr int IDC_PAGE_ADDRESSES = 1040;
inline constexpr int IDC_COPY_ADDRESSES = 1041;

// Camera login
inline constexpr int IDC_USER_NAME = 1029;
inline constexpr int IDC_PASSWORD = 1030;
inline constexpr int IDC_REMEMBER = 1031;
inline constexpr int IDC_LOGIN_FOR = 1060;
inline constexpr int IDC_FOR_EVERY_CAMERA = 1061;
inline constexpr int IDC_USE_DEFAULT_LOGIN = 1062;

// Batch IP address assignment, besides the five address fields of IP address configuration
inline constexpr int IDC_BATCH_CAMERA_COUNT = 1032;
