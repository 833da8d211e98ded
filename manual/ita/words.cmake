# The words of the navigation pages (navigation.cmake).
set(chaptersHeading "Capitoli")
set(manualTitle "Manuale Kelvanta 2.7")
