object Form1: TForm1
  Left = 192
  Top = 101
  Width = 237
  Height = 141
  Caption = 'Form1'
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = #65325#65331' '#65328#12468#12471#12483#12463
  Font.Style = []
  KeyPreview = True
  Menu = MainMenu1
  OnClose = FormClose
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  OnPaint = FormPaint
  OnResize = FormResize
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 12
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object Open1: TMenuItem
        Caption = '&Open'
        ShortCut = 16463
        OnClick = Open1Click
      end
      object Exit1: TMenuItem
        Caption = 'E&xit'
        ShortCut = 16465
        OnClick = Exit1Click
      end
    end
  end
  object OpenDialog1: TOpenDialog
  end
end
