#pragma once
// A line above the status line with how many records wait for the plant's
// server, kept current from the courier's count; hidden while none wait or
// when no server is configured.
class QString;
class TForm1;

void ShowRecordsWaiting(TForm1 *form);
// "3 records waiting for the server"; "" for none.
QString RecordsWaitingText(int count);
