from png_check import check_pngs

check_pngs(written=['calib.png', 'calib-1.png'], absent=['calib-2.png'])
