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

procedure play_note(frequency, duration : integer);
begin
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
end;

procedure strike(times : integer);
begin
  move_cursor(1, 3);
  while times > 0 do
  begin
    play_note(247, 600);
    play_note(0, 300);
    write('BONG ');
    times := times - 1;
  end;
end;

var
  hour : integer;

begin
  clear_screen;
  write('What hour is it ? ');
  readln(hour);
  play_tune;
  strike(hour);
end.
