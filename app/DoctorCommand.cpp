#include "app/DoctorCommand.h"

CommandLineResult RunDoctorCommand(const CommandLineRequest &request, const DoctorSystem &system)
{
    DoctorRequest doctor;
    doctor.driver = request.driver;
    doctor.kitSerial = request.kit.toStdString();
    const DoctorReport report = RunKitDoctor(doctor, system);
    CommandLineResult result;
    result.exitCode = report.usable() ? ExitDone : ExitNoKit;
    result.out = request.json ? DoctorReportJson(report, result.exitCode) : DoctorReportText(report, false);
    return result;
}
