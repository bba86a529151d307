#pragma once
// The table of every persisted value: identifier (the control or value that shows it),
// section, key, stored type, default and the state it has before the Settings are loaded.
//
// X(id, cxxType, storedType, section, key, defaultText, initialText)
//   storedType: Text, Scrambled, Bool, Int, Number, Fixed, Time, Choice
//   defaultText: the default as text ("" where the default is computed at load time)
//   initialText: the design-time state before the load (applying a different value runs
//                the change handlers)
//
// The rows are in the order in which the keys are read.
#define KELVORA_SETTINGS(X)                                                                        \
    X(ComPort, QString, Text, "ComPort1", "Port", "", "")                                          \
    X(ComBaudRate, QString, Choice, "ComPort1", "BaudRate", "115200", "115200")                    \
    X(ComCustomBaudRate, int, Int, "ComPort1", "CustomBaudRate", "9600", "9600")                   \
    X(ComStopBits, QString, Choice, "ComPort1", "StopBits", "1", "1")                              \
    X(ComDataBits, QString, Choice, "ComPort1", "DataBits", "8", "8")                              \
    X(ComParity, QString, Choice, "ComPort1", "Parity", "None", "None")                            \
    X(ComFlowControl, QString, Choice, "ComPort1", "FlowControl", "None", "None")                  \
    X(edSSID, QString, Text, "ESPConfig", "SSID", "", "")                                          \
    X(edRouterPassword, QString, Scrambled, "ESPConfig", "ESPPass", "", "")                        \
    X(LocalIPLocked, bool, Bool, "ESPConfig", "LocalIPLocked", "1", "1")                           \
    X(edComputerIP, QString, Text, "ESPConfig", "ComputerIP", "", "")                              \
    X(edESPid, QString, Text, "ESPConfig", "ESPid", "(ESP ID)", "")                                \
    X(spSample, int, Int, "ESPConfig", "SampleInterval", "5", "1")                                 \
    X(spTimeout, int, Int, "ESPConfig", "Timeout", "5", "1")                                       \
    X(edServerPort, QString, Text, "Server", "Port", "80", "")                                     \
    X(cbShow, bool, Bool, "ESPConfig", "Show", "0", "0")                                           \
    X(cbAuto, bool, Bool, "Server", "Auto", "0", "0")                                              \
    X(cbServerLogin, bool, Bool, "Server", "Login", "0", "0")                                      \
    X(edServerUser, QString, Text, "Server", "ServerUser", "", "")                                 \
    X(edServerPass, QString, Text, "Server", "ServerPass", "", "")                                 \
    X(cbServerShow, bool, Bool, "Server", "ShowPass", "0", "0")                                    \
    X(edTitle, QString, Text, "Chart", "Title", "ESP8266 Chart", "")                               \
    X(edLeftAxis, QString, Text, "Chart", "LeftTitle", "Temperature (\u00b0c)", "")                \
    X(edRightAxis, QString, Text, "Chart", "RightTitle", "Battery Volts", "")                      \
    X(cbVGrid, bool, Bool, "Chart", "VGrid", "1", "0")                                             \
    X(edDataFile, QString, Text, "Chart", "DataFile", "", "")                                      \
    X(edChartName, QString, Text, "Chart", "ChartName", "chart1.jpg", "")                          \
    X(spChartDays, int, Int, "Chart", "ChartDays", "1", "1")                                       \
    X(LeftMax, double, Fixed, "Chart", "LeftMax", "25", "25")                                      \
    X(LeftMin, double, Fixed, "Chart", "LeftMin", "0", "0")                                        \
    X(RightMax, double, Number, "Chart", "RightMax", "4.25", "4.25")                               \
    X(RightMin, double, Number, "Chart", "RightMin", "2.8", "2.8")                                 \
    X(RangeMax, double, Number, "Chart", "RangeMax", "50", "50")                                   \
    X(RangeMin, double, Number, "Chart", "RangeMin", "-50", "-50")                                 \
    X(cbHighChart, bool, Bool, "Chart", "HighChart", "0", "0")                                     \
    X(spHighChartDays, int, Int, "Chart", "HighChartDays", "1", "1")                               \
    X(edHighChartName, QString, Text, "Chart", "HighChartName", "highchart.htm", "")               \
    X(ChartTab, int, Int, "Chart", "ChartTab", "0", "0")                                           \
    X(cbRes, int, Int, "Chart", "TempRes", "1", "1")                                               \
    X(cbTickInterval, QString, Text, "Chart", "TickInterval", "Auto", "Auto")                      \
    X(TrimBackupPath, QString, Text, "Kelvora", "DataBackup", "", "")                              \
    X(TrimTime, QTime, Time, "Kelvora", "TrimTime", "", "")                                        \
    X(spTrimDays, int, Int, "Kelvora", "TrimDays", "30", "1")                                      \
    X(cbMinimize, bool, Bool, "Kelvora", "Minimize", "0", "0")                                     \
    X(cbSampleWeb, bool, Bool, "Kelvora", "NoSample", "0", "0")                                    \
    X(CsvDateFormat, QString, Text, "Kelvora", "CSVFormat", "ddd dd mmm yyyy-HH:mm", "")           \
    X(cbStartMinimized, bool, Bool, "Kelvora", "StartMinimized", "0", "0")                         \
    X(rbSaveData, bool, Bool, "Kelvora", "SaveData", "1", "1")                                     \
    X(rbDontTrim, bool, Bool, "Kelvora", "DontTrim", "0", "0")                                     \
    X(rbNewData, bool, Bool, "Kelvora", "NewData", "0", "0")                                       \
    X(rbMonth, bool, Bool, "Kelvora", "Month", "1", "1")                                           \
    X(AlarmTimeOn, QTime, Time, "Alarm", "AlarmTimeOn", "07:00", "")                               \
    X(AlarmTimeOff, QTime, Time, "Alarm", "AlarmTimeOff", "23:00", "")                             \
    X(cbHigh, bool, Bool, "Alarm", "cbHigh", "0", "0")                                             \
    X(edHigh, QString, Text, "Alarm", "edHigh", "25.0", "")                                        \
    X(cbLow, bool, Bool, "Alarm", "cbLow", "0", "0")                                               \
    X(edLow, QString, Text, "Alarm", "edLow", "0.0", "3.5")                                        \
    X(cbBattLow, bool, Bool, "Alarm", "cbBattLow", "0", "0")                                       \
    X(edBattVolts, QString, Text, "Alarm", "BattVolts", "3.15", "")                                \
    X(BattDiff, double, Number, "Alarm", "BattDiff", "0.75", "0.75")                               \
    X(cbLostSignal, bool, Bool, "Alarm", "LostSignal", "0", "0")                                   \
    X(cbSoundAlarm, bool, Bool, "Alarm", "SoundAlarm", "0", "0")                                   \
    X(cbSendMail, bool, Bool, "Alarm", "SendMail", "0", "0")                                       \
    X(rbAlways, bool, Bool, "Alarm", "Always", "1", "1")                                           \
    X(spLostSamples, int, Int, "Alarm", "LostSamples", "2", "2")                                   \
    X(edHysteresis, QString, Text, "Alarm", "Hysteresis", "2.0", "")                               \
    X(rbPercent, bool, Bool, "Alarm", "Percent", "1", "1")                                         \
    X(edMailServer, QString, Text, "Email", "Host", "", "")                                        \
    X(edMailPort, QString, Text, "Email", "MailPort", "25", "")                                    \
    X(edMailUsername, QString, Text, "Email", "Username", "", "")                                  \
    X(edMailPassword, QString, Scrambled, "Email", "Password", "", "")                             \
    X(edMailTo, QString, Text, "Email", "EmailTo", "", "")                                         \
    X(edMailFrom, QString, Text, "Email", "EmailFrom", "", "")                                     \
    X(edMailSubject, QString, Text, "Email", "Subject", "Kelvora Message", "")                     \
    X(cbUseSSL, bool, Bool, "Email", "UseSSL", "0", "0")                                           \
    X(cbShowMailPass, bool, Bool, "Email", "ShowPassword", "0", "0")                               \
    X(cbLogin, bool, Bool, "Email", "Login", "0", "0")                                             \
    X(cbNotification, bool, Bool, "PushSafer", "Notification", "0", "0")                           \
    X(PushUrl, QString, Text, "PushSafer", "URL", "https://www.pushsafer.com/api", "")             \
    X(edUserKey, QString, Scrambled, "PushSafer", "Key", "", "")                                   \
    X(edDeviceID, QString, Text, "PushSafer", "Device", "", "")                                    \
    X(cbShowNotekey, bool, Bool, "PushSafer", "ShowKey", "1", "0")                                 \
    X(NotePass, QString, Scrambled, "PushSafer", "NotePass", "", "")                               \
    X(PushRemaining, QString, Text, "PushSafer", "Left", "", "")                                   \
    X(TestIcon, QString, Text, "PushSafer", "TestIcon", "15", "")                                  \
    X(LowTempIcon, QString, Text, "PushSafer", "LowTempIcon", "63", "")                            \
    X(HighTempIcon, QString, Text, "PushSafer", "HighTempIcon", "62", "")                          \
    X(LowBattIcon, QString, Text, "PushSafer", "LowBattIcon", "154", "")                           \
    X(NoSignalIcon, QString, Text, "PushSafer", "NoSignalIcon", "125", "")
