#pragma once
// `encoder-setup --cli doctor`: the kit check on the command line.
#include "app/CommandLine.h"
#include "kit/KitDoctor.h"

// Exit 0 when a kit can be used, 3 when not (each problem says what to do).
CommandLineResult RunDoctorCommand(const CommandLineRequest &request, const DoctorSystem &system = DoctorSystem{});
