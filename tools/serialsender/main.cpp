// kelvora-serial-sender: the Sender's side of the USB cable on a pseudo-terminal. Prints the
// port to open in Kelvora, then takes commands on standard input, one a line:
//   boot            the Sender boots (handshake; press it where Kelvora says "Hit 'RESET'")
//   echo            echo records faithfully (the default)
//   wrong N         echo field N (1..7) altered
//   missing N       echo without field N
//   extra           echo an eighth field
//   silent          no echo
//   unplug          the cable is pulled
//   quit            end (also at the end of input)
#include "SerialSender.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

using kelvora::tools::SerialSender;

int main(int argc, char **argv) {
    bool bootAtStart = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--boot") {
            bootAtStart = true;
        } else {
            std::fprintf(stderr, "usage: %s [--boot]\n", argv[0]);
            return 2;
        }
    }
    SerialSender sender;
    std::printf("%s\n", sender.slavePath().c_str());
    std::fflush(stdout);
    if (bootAtStart)
        sender.boot();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        int field = 0;
        words >> command >> field;
        if (command == "boot")
            sender.boot();
        else if (command == "echo")
            sender.setEchoFault(SerialSender::EchoFault::None);
        else if (command == "wrong")
            sender.setEchoFault(SerialSender::EchoFault::WrongField, field - 1);
        else if (command == "missing")
            sender.setEchoFault(SerialSender::EchoFault::MissingField, field - 1);
        else if (command == "extra")
            sender.setEchoFault(SerialSender::EchoFault::ExtraField);
        else if (command == "silent")
            sender.setEchoFault(SerialSender::EchoFault::Silent);
        else if (command == "unplug")
            sender.unplug();
        else if (command == "quit")
            break;
        else if (!command.empty())
            std::fprintf(stderr, "unknown command: %s\n", command.c_str());
        if (!command.empty())
            std::printf("ok %s (answers so far: %d)\n", command.c_str(), sender.okCount());
        std::fflush(stdout);
    }
    return 0;
}
