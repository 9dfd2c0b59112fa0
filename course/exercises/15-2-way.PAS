{ EXAM15.PAS - PLAYING A TUNE                                          }
{                                                                      }
{ Plays a short tune on the speaker.  Each note is one call of the     }
{ procedure PLAY_NOTE with two values: the frequency in hertz, or 0    }
{ for a rest, and how long it lasts in thousandths of a second.        }
{ PLAY_NOTE switches the speaker on, waits, and switches it off again. }
{                                                                      }
{ The tune is the hour chime of the Westminster Quarters, put down a   }
{ fourth into B major, with a rest after each of its four parts; then  }
{ the hour bell strikes twice, as at two.                              }

program tune;

var
  calls      : integer;
  rests      : integer;
  total_time : integer;

procedure play_note(frequency, duration : integer);
begin
  calls := calls + 1;
  if frequency = 0 then
    rests := rests + 1;
  total_time := total_time + duration;
  sound_on(frequency);
  delay_ms(duration);
  sound_off;
end;

procedure play_tune;
begin
  play_note(247, 300);
  play_note(311, 300);
  play_note(277, 300);
  play_note(185, 600);
  play_note(0, 100);
  play_note(247, 300);
  play_note(277, 300);
  play_note(311, 300);
  play_note(247, 600);
  play_note(0, 300);
  play_note(311, 300);
  play_note(247, 300);
  play_note(277, 300);
  play_note(185, 600);
  play_note(0, 100);
  play_note(185, 300);
  play_note(277, 300);
  play_note(311, 300);
  play_note(247, 600);
  play_note(0, 600);
  play_note(247, 600);
  play_note(0, 300);
  play_note(247, 600);
  play_note(0, 300);
end;

begin
  calls := 0;
  rests := 0;
  total_time := 0;
  play_tune;
  writeln('Notes played: ', calls - rests);
  writeln('Time taken: ', total_time);
end.
