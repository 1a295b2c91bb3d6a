#include "app/DoctorCommand.h"

CommandLineResult RunDoctorCommand(const CommandLineRequest &request, const DoctorSystem &system)
{
    DoctorRequest doctor;
    doctor.driver = request.driver;
    doctor.kitSerial = request.kit.toStdString();
    // The bench has no USB level: its kits are checked through the driver alone.
    const DoctorReport report = request.bench ? RunKitDoctorOnDriverList(doctor) : RunKitDoctor(doctor, system);
    CommandLineResult result;
    result.exitCode = report.usable() ? ExitDone : ExitNoKit;
    result.out = request.json ? DoctorReportJson(report, result.exitCode) : DoctorReportText(report, false);
    return result;
}
